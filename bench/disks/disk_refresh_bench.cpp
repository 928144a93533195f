// What one disk tick of the monitor costs: RefreshDisks on the direct route
// over eight emulated disks, and the service route's read of the 601-byte value.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <string>

#include "emulator/disks.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "settings/defaults.h"
#include "settings/param.h"
#include "smart/smart_access.h"
#include "tests/support/temp_root.h"

namespace {

// A temporary folder as the platform root for one benchmark.
struct Root {
  Root() { platform::SetRoot(dir.path()); }
  const std::string& path() const { return dir.path(); }
  TempDir dir;
};

void BM_RefreshDisksDirect(benchmark::State& state) {
  if (::geteuid() != 0) {
    state.SkipWithError("only root may open the emulated disks");
    return;
  }
  const Root root;
  SetDefaults();
  std::vector<emulator::DiskConfig> configs(8);
  for (std::uint8_t n = 0; n < 8; ++n) configs[n].drive = n;
  platform::SetDeviceBackend(emulator::MakeDiskBackend(std::move(configs), false));
  if (!InitSmart(root.path()) || !ScanDisks() || DiskList.DiskCount != 8) {
    state.SkipWithError("the scan found no eight disks");
  } else {
    for (auto _ : state) benchmark::DoNotOptimize(RefreshDisks());
  }
  CloseSmart();
  platform::SetDeviceBackend(nullptr);
}
BENCHMARK(BM_RefreshDisksDirect)->Unit(benchmark::kMicrosecond);

void BM_ReadServiceRecord(benchmark::State& state) {
  const Root root;
  SetDefaults();
  SysData record;
  record.DiskCount = 8;
  const auto bytes = SerializeSysData(record);
  platform::RegistryKey key;
  if (key.Open(kSysDataKey, true, true) != platform::kErrorSuccess ||
      key.WriteBinary(kSysDataValue, std::span(bytes.data(), kSysDataRefreshLength)) !=
          platform::kErrorSuccess) {
    state.SkipWithError("cannot write the value");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ReadServiceRecord(kSysDataRefreshLength));
}
BENCHMARK(BM_ReadServiceRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
