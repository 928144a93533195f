// SPDX-License-Identifier: Apache-2.0
// The /metrics server under 100 concurrent local scrapers: latency and CPU per
// scrape, and the hardware read once per interval whatever the scrape rate.
//
// Each iteration is one interval of corvane-report --serve: one update cycle on
// an emulated board and its scrape published, then every scraper fetches
// /metrics `scrapesPerInterval` times over a kept-alive connection.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "emulator/board.h"
#include "hardware/detect.h"
#include "hardware/fancontrol.h"
#include "hardware/portio.h"
#include "platform/paths.h"
#include "report/exporter.h"
#include "report/metrics_server.h"
#include "settings/chiplist.h"
#include "settings/defaults.h"
#include "tests/support/temp_root.h"

namespace {

double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

size_t Discard(char*, size_t size, size_t count, void* bytes) {
  *static_cast<std::size_t*>(bytes) += size * count;
  return size * count;
}

// One scraper: its own connection, kept alive between scrapes.
struct Scraper {
  std::unique_ptr<CURL, void (*)(CURL*)> curl{curl_easy_init(), curl_easy_cleanup};
  std::vector<double> latencies;
  std::size_t bytes = 0;
  std::uint64_t failures = 0;
  double cpu = 0;

  explicit Scraper(const std::string& url) {
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &bytes);
  }

  void Scrape(int times) {
    const double cpu0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < times; ++i) {
      const auto start = std::chrono::steady_clock::now();
      long status = 0;
      if (curl_easy_perform(curl.get()) != CURLE_OK ||
          curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
        ++failures;
      }
      latencies.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    cpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
  }
};

void BM_ConcurrentScrapes(benchmark::State& state) {
  const int scrapers = static_cast<int>(state.range(0));
  const int perInterval = static_cast<int>(state.range(1));
  curl_global_init(CURL_GLOBAL_DEFAULT);
  TempDir root;
  platform::SetRoot(root.path());
  std::string error;
  auto board = emulator::LoadBoard(std::string(CORVANE_BOARDS_DIR) + "/demo.json", error);
  if (!board) {
    state.SkipWithError(error.c_str());
    return;
  }
  emulator::InstallBoardBackends(board);
  SetDefaults();
  SetFanControlActive(false);
  CreateBusMutexes();
  InitPortAccess();
  DetectChips();

  MetricsServer server;
  if (!server.Start(ListenAddress{"127.0.0.1", 0}, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/metrics";
  std::vector<std::unique_ptr<Scraper>> clients;
  for (int i = 0; i < scrapers; ++i) clients.push_back(std::make_unique<Scraper>(url));

  // The scrapers wait at the barrier for each interval's cycle, scrape, then wait again.
  bool done = false;
  std::barrier start(scrapers + 1), finish(scrapers + 1);
  std::vector<std::thread> threads;
  for (int i = 0; i < scrapers; ++i) {
    threads.emplace_back([&, i] {
      for (;;) {
        start.arrive_and_wait();
        if (done) return;
        clients[static_cast<std::size_t>(i)]->Scrape(perInterval);
        finish.arrive_and_wait();
      }
    });
  }

  MetricsCycles cycles;
  std::uint64_t cycleOps = 0, scrapeOps = 0, intervals = 0;
  const double process0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  double cycleCpu = 0;
  for (auto _ : state) {
    const double c0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const std::uint64_t ops0 = board->ports.counters.Total();
    cycles.Run(false);
    server.Publish(cycles.Exposition());
    const std::uint64_t ops1 = board->ports.counters.Total();
    cycleCpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - c0;
    start.arrive_and_wait();
    finish.arrive_and_wait();
    cycleOps += ops1 - ops0;
    scrapeOps += board->ports.counters.Total() - ops1;
    ++intervals;
  }
  const double processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
  done = true;
  start.arrive_and_wait();
  for (std::thread& t : threads) t.join();

  std::vector<double> latencies;
  double clientCpu = 0;
  std::uint64_t failures = 0;
  for (const auto& c : clients) {
    latencies.insert(latencies.end(), c->latencies.begin(), c->latencies.end());
    clientCpu += c->cpu;
    failures += c->failures;
  }
  std::sort(latencies.begin(), latencies.end());
  const double scrapes = static_cast<double>(latencies.size());
  double sum = 0;
  for (double l : latencies) sum += l;
  if (failures > 0) state.SkipWithError("some scrapes failed");
  state.counters["scrapes"] = benchmark::Counter(scrapes, benchmark::Counter::kIsRate);
  state.counters["latency_mean_us"] = scrapes > 0 ? sum / scrapes * 1e6 : 0;
  state.counters["latency_p99_us"] =
      scrapes > 0 ? latencies[static_cast<std::size_t>(scrapes * 0.99)] * 1e6 : 0;
  // The server's share: the process's CPU less the scrapers' and the cycles'.
  state.counters["server_cpu_us_per_scrape"] =
      scrapes > 0 ? (processCpu - clientCpu - cycleCpu) / scrapes * 1e6 : 0;
  state.counters["port_ops_per_interval"] = static_cast<double>(cycleOps) / static_cast<double>(intervals);
  state.counters["port_ops_per_scrape"] = scrapes > 0 ? static_cast<double>(scrapeOps) / scrapes : 0;
  state.counters["exposition_bytes"] = static_cast<double>(cycles.Exposition().size());

  server.Stop();
  CloseBusMutexes();
  SetFanControlActive(true);
  emulator::InstallRealBackends();
}

BENCHMARK(BM_ConcurrentScrapes)
    ->Args({100, 10})
    ->Args({10, 10})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
