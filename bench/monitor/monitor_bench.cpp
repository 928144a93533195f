// SPDX-License-Identifier: Apache-2.0
// The monitor at rest on the demo board, as the timers drive it: one sensor
// tick (Timer2: readout, fan control, texts, tray, history), one position tick
// (Timer1), and from them the CPU time the monitor spends per minute at the
// default sensor interval of 5 seconds, with the process's peak memory: with
// the history off (history:0), on (history:1), and on with the graph window
// open (history:2). The history's rings are taken whole at the first reading,
// so the memory of a minute is that of a full day.
//
// The monitor starts once per process, with the history as the first
// benchmark run asks; compare peak memory across separate runs, e.g.
//   monitor_bench --benchmark_filter='MinuteAtRest/history:0'
//
// Runs under QT_QPA_PLATFORM=offscreen unless a display is given.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>

#include "corvane/app.h"
#include "corvane/historyform.h"
#include "corvane/mainform.h"
#include "display/history.h"
#include "emulator/board.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "settings/installdir.h"
#include "settings/param.h"
#include "tests/support/temp_root.h"

namespace {

// One monitor for the whole run, on a temporary state folder.
struct Monitor {
  TempDir root;
  TempDir install;
  std::unique_ptr<QApplication> app;
  MonitorWindows windows;

  Monitor() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "monitor_bench";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
    platform::SetRoot(root.path());
    platform::RegistryKey key;
    key.Open(kProductKey, true, true);
    key.WriteString("PATH", install.path());
    std::string error;
    auto board = emulator::LoadBoard(CORVANE_DEMO_BOARD, error);
    if (!board) std::abort();
    emulator::InstallBoardBackends(board);
    InitMonitorApplication(*app);
    windows = CreateMonitorWindows();
  }
};

// Made on first use and destroyed by main before it returns: the windows and
// the application object must go while the toolkit's own process-wide objects
// still exist, which a function-local static outlives.
std::unique_ptr<Monitor>& MonitorSlot() {
  static std::unique_ptr<Monitor> m;
  return m;
}

Monitor& TheMonitor() {
  if (!MonitorSlot()) MonitorSlot() = std::make_unique<Monitor>();
  return *MonitorSlot();
}

double PeakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto secs = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return secs(usage.ru_utime) + secs(usage.ru_stime);
}

void BM_SensorTick(benchmark::State& state) {
  TMainForm& m = *TheMonitor().windows.main;
  for (auto _ : state) m.Timer2Timer();
  state.counters["peak_rss_MiB"] = PeakRssMiB();
}
BENCHMARK(BM_SensorTick)->Unit(benchmark::kMillisecond);

void BM_PositionTick(benchmark::State& state) {
  TMainForm& m = *TheMonitor().windows.main;
  for (auto _ : state) m.Timer1Timer();
}
BENCHMARK(BM_PositionTick)->Unit(benchmark::kMicrosecond);

// One simulated minute at rest: 12 sensor ticks (every 5 s) and 60 position
// ticks, with the event processing between them; CPU time of the whole process.
void BM_MinuteAtRest(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  HistoryEnabled = mode != 0;
  TMainForm& m = *TheMonitor().windows.main;
  if (mode == 0) MonitorHistory().Clear();
  if (mode == 2) {
    m.OpenHistory(kSlotCpu);
  } else if (HistoryForm != nullptr) {
    HistoryForm->hide();
  }
  QCoreApplication::processEvents();
  double cpu = 0;
  for (auto _ : state) {
    const double before = CpuSeconds();
    for (int second = 0; second < 60; ++second) {
      if (second % Param.SensorInterval == 0) m.Timer2Timer();
      m.Timer1Timer();
      QCoreApplication::processEvents();
    }
    cpu += CpuSeconds() - before;
  }
  state.counters["cpu_ms_per_minute"] =
      benchmark::Counter(cpu * 1000.0 / static_cast<double>(state.iterations()));
  state.counters["cpu_percent"] =
      benchmark::Counter(cpu / 60.0 * 100.0 / static_cast<double>(state.iterations()));
  state.counters["peak_rss_MiB"] = PeakRssMiB();
  state.counters["history_KiB"] = static_cast<double>(MonitorHistory().MemoryBytes()) / 1024.0;
}
BENCHMARK(BM_MinuteAtRest)
    ->ArgName("history")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  MonitorSlot().reset();
  return 0;
}
