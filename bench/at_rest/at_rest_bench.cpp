// SPDX-License-Identifier: Apache-2.0
// The monitor at rest as a user's machine pays for it: the real corvane on the
// demo board (sensor interval 5 s) and, as the baseline, a bare Qt window with
// two idle timers, both started the same way under one Xvfb with a tray host
// (openbox and tint2's notification area), left alone for a fixed span. The kernel's own
// counts from /proc give CPU time, wake-ups (voluntary context switches) and
// peak memory of each process over the span, after a start-up that is not
// counted.
//
// CORVANE_AT_REST_SECONDS sets the span (default 60); CORVANE_AT_REST_MONITOR
// names another build's corvane to measure instead. Needs Xvfb, openbox and tint2.

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "bench/at_rest/process_sample.h"
#include "tests/support/temp_root.h"
#include "tests/support/x_display.h"

namespace {

constexpr int kSettleMs = 4000;  // start-up, the delayed restore of the window (1.5 s), first cycles

struct Measured {
  ProcessSample before;
  ProcessSample after;
  double CpuMsPerMinute(double seconds) const {
    return static_cast<double>(after.cpuNs - before.cpuNs) / 1e6 * 60.0 / seconds;
  }
  double WakeupsPerMinute(double seconds) const {
    return static_cast<double>(after.wakeups - before.wakeups) * 60.0 / seconds;
  }
  double PeakMiB() const { return static_cast<double>(after.peakRssKiB) / 1024.0; }
};

void BM_AtRestUnderXvfb(benchmark::State& state) {
  if (InstalledProgram("Xvfb").empty() || InstalledProgram("tint2").empty() ||
      InstalledProgram("openbox").empty()) {
    state.SkipWithError("needs Xvfb, openbox and tint2 (apt-get install xvfb openbox tint2)");
    return;
  }
  int seconds = 60;
  if (const char* span = std::getenv("CORVANE_AT_REST_SECONDS"); span != nullptr && std::atoi(span) > 0) {
    seconds = std::atoi(span);
  }
  for (auto _ : state) {
    TempDir folder;
    TempDir monitorRoot;
    TempDir bareRoot;
    XvfbDisplay display;
    if (!display.Start(folder.path())) {
      state.SkipWithError("Xvfb did not start");
      return;
    }
    const std::vector<std::string> common = QtProgramEnvironment(display.name(), folder.path());
    ::chmod(folder.path().c_str(), 0700);
    const std::unique_ptr<ChildProcess> wm = StartWindowManager(display.name(), folder.path());
    const std::unique_ptr<ChildProcess> tray = StartTrayHost(display.name(), folder.path());
    if (!wm || !WaitFor(20000, [&] { return TrayOwned(display.name()); })) {
      state.SkipWithError("the tray host did not take the notification area");
      return;
    }
    std::vector<std::string> monitorEnv = common;
    monitorEnv.push_back("CORVANE_BOARD=" CORVANE_DEMO_BOARD);
    monitorEnv.push_back("CORVANE_ROOT=" + monitorRoot.path());
    const char* other = std::getenv("CORVANE_AT_REST_MONITOR");
    const std::string program = other != nullptr && *other != '\0' ? other : CORVANE_MONITOR_PROGRAM;
    ChildProcess monitor({program}, monitorEnv, monitorRoot.path());
    ChildProcess bare({CORVANE_BARE_WINDOW_PROGRAM}, common, bareRoot.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));

    Measured m, b;
    m.before = SampleProcess(monitor.pid());
    b.before = SampleProcess(bare.pid());
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    m.after = SampleProcess(monitor.pid());
    b.after = SampleProcess(bare.pid());
    const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(span);
    if (!m.before.valid || !m.after.valid || !b.before.valid || !b.after.valid) {
      state.SkipWithError("a program ended before the span was over");
      return;
    }
    state.counters["monitor_cpu_ms_per_min"] = m.CpuMsPerMinute(span);
    state.counters["bare_cpu_ms_per_min"] = b.CpuMsPerMinute(span);
    state.counters["cpu_ratio"] = m.CpuMsPerMinute(span) / std::max(b.CpuMsPerMinute(span), 1e-9);
    state.counters["monitor_wakeups_per_min"] = m.WakeupsPerMinute(span);
    state.counters["bare_wakeups_per_min"] = b.WakeupsPerMinute(span);
    state.counters["monitor_peak_MiB"] = m.PeakMiB();
    state.counters["bare_peak_MiB"] = b.PeakMiB();
  }
}
BENCHMARK(BM_AtRestUnderXvfb)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
