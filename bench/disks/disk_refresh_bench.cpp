// SPDX-License-Identifier: Apache-2.0
// What one disk tick of the monitor costs: RefreshDisks on the direct route
// over eight emulated disks and over two ATA disks and two NVMe drives (with
// the device requests each disk costs), and the service route's read of the
// 601-byte value.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <string>

#include "emulator/disks.h"
#include "platform/device.h"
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

// Counts the device requests that reach the disks, by bus.
struct RequestCount {
  std::uint64_t ata = 0;
  std::uint64_t nvme = 0;
};

class CountingFile final : public platform::DeviceFile {
 public:
  CountingFile(std::unique_ptr<platform::DeviceFile> inner, std::uint64_t& count)
      : inner_(std::move(inner)), count_(count) {}
  platform::DiskBus Bus() const override { return inner_->Bus(); }
  platform::WinError Ata(const platform::AtaCommand& command, platform::AtaReturned& returned) override {
    ++count_;
    return inner_->Ata(command, returned);
  }
  platform::WinError NvmeAdmin(const platform::NvmeAdminCommand& command,
                               platform::NvmeCompletion& completion) override {
    ++count_;
    return inner_->NvmeAdmin(command, completion);
  }

 private:
  std::unique_ptr<platform::DeviceFile> inner_;
  std::uint64_t& count_;
};

class CountingBackend final : public platform::DeviceBackend {
 public:
  CountingBackend(std::unique_ptr<platform::DeviceBackend> inner, RequestCount& count)
      : inner_(std::move(inner)), count_(count) {}
  std::unique_ptr<platform::DeviceFile> Open(std::string_view name, platform::WinError& err) override {
    auto file = inner_->Open(name, err);
    if (!file) return nullptr;
    // Drives 0 and 1 are the ATA disks, 2 and 3 the NVMe drives.
    return std::make_unique<CountingFile>(std::move(file),
                                          platform::PhysicalDriveNumber(name) < 2 ? count_.ata : count_.nvme);
  }

 private:
  std::unique_ptr<platform::DeviceBackend> inner_;
  RequestCount& count_;
};

void BM_RefreshFourMixedDisks(benchmark::State& state) {
  if (::geteuid() != 0) {
    state.SkipWithError("only root may open the emulated disks");
    return;
  }
  const Root root;
  SetDefaults();
  std::vector<emulator::DiskConfig> configs(4);
  for (std::uint8_t n = 0; n < 4; ++n) {
    configs[n].drive = n;
    if (n >= 2) configs[n].bus = platform::DiskBus::kNvme;
  }
  RequestCount count;
  platform::SetDeviceBackend(
      std::make_unique<CountingBackend>(emulator::MakeDiskBackend(std::move(configs), false), count));
  if (!InitSmart(root.path()) || !ScanDisks() || DiskList.DiskCount != 4 || DiskList.NvmeDisks != 0x0C) {
    state.SkipWithError("the scan found no two ATA disks and two NVMe drives");
  } else {
    count = {};
    for (auto _ : state) benchmark::DoNotOptimize(RefreshDisks());
    const auto refreshes = static_cast<double>(state.iterations());
    state.counters["ata_requests_per_disk"] = static_cast<double>(count.ata) / (2 * refreshes);
    state.counters["nvme_requests_per_disk"] = static_cast<double>(count.nvme) / (2 * refreshes);
  }
  CloseSmart();
  platform::SetDeviceBackend(nullptr);
}
BENCHMARK(BM_RefreshFourMixedDisks)->Unit(benchmark::kMicrosecond);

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
