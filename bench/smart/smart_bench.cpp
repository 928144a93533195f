// What one disk tick of the service costs: the parsers on one page, and a whole
// ServiceRefresh (eight emulated disks and the registry write) on a temporary root.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "corvanesvc/smart_service.h"
#include "emulator/disks.h"
#include "platform/paths.h"
#include "smartcmd/identify.h"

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

class Root {
 public:
  Root() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
    platform::SetRoot(path_);
  }
  ~Root() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

 private:
  std::string path_;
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
