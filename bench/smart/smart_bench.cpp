// SPDX-License-Identifier: Apache-2.0
// What one disk tick of the service costs: the parsers on one page, and a whole
// ServiceRefresh (eight emulated disks and the registry write) on a temporary root.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "corvanesvc/smart_service.h"
#include "emulator/disks.h"
#include "platform/paths.h"
#include "smartcmd/identify.h"
#include "tests/support/temp_root.h"

namespace {

void BM_ParsePages(benchmark::State& state) {
  std::array<std::uint8_t, kSmartDataSize> page{};
  page.fill(' ');
  page[2 + 35 * 12] = 194;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadIdentifyStrings(page));
    benchmark::DoNotOptimize(FindTemperature(page));
  }
}
BENCHMARK(BM_ParsePages);

// A temporary folder as the platform root for one benchmark.
struct Root {
  Root() { platform::SetRoot(dir.path()); }
  const std::string& path() const { return dir.path(); }
  TempDir dir;
};

void BM_ServiceRefresh(benchmark::State& state) {
  const Root root;
  nlohmann::json disks = nlohmann::json::array();
  for (int n = 0; n < 8; ++n) disks.push_back({{"drive", std::to_string(n)}});
  std::vector<emulator::DiskConfig> configs;
  std::string error;
  if (!emulator::ParseDisks(disks, configs, error)) state.SkipWithError(error.c_str());
  platform::SetDeviceBackend(emulator::MakeDiskBackend(std::move(configs), false));
  Tcorvanesvc service;
  service.ServiceScan();
  for (auto _ : state) service.ServiceRefresh();
  platform::SetDeviceBackend(nullptr);
}
BENCHMARK(BM_ServiceRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
