// SPDX-License-Identifier: Apache-2.0
// UpdateCycle on emulated boards: wall time per cycle, port operations and
// SMBus transactions per cycle, and the time each chip's readout holds its bus
// mutex. The SMBus budget is 3 ms per transaction (the fixed wait after start).
// On the current-desktop board every chip comes through the kernel's hwmon
// files: wall and CPU time per sensor reading, system calls per reading.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "emulator/board.h"
#include "hardware/detect.h"
#include "hardware/kernel_route.h"
#include "hardware/portio.h"
#include "hardware/readout.h"
#include "hardware/update.h"
#include "platform/paths.h"
#include "settings/chiplist.h"
#include "settings/defaults.h"
#include "settings/param.h"
#include "tests/support/temp_root.h"

namespace {

// A machine from boards/, detected once, with its own platform root.
class Machine {
 public:
  explicit Machine(const std::string& boardFile) {
    platform::SetRoot(root_.path());
    std::string error;
    board_ = emulator::LoadBoard(std::string(CORVANE_BOARDS_DIR) + "/" + boardFile, error);
    if (!board_) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return;
    }
    emulator::InstallBoardBackends(board_);
    SetDefaults();
    CreateBusMutexes();
    DetectChips(InitPortAccess());
  }
  ~Machine() {
    ResetKernelChips();
    CloseBusMutexes();
    emulator::InstallRealBackends();
  }
  bool ok() const { return board_ != nullptr && ChipList.Count > 0; }
  emulator::Board& board() { return *board_; }

 private:
  TempDir root_;
  std::shared_ptr<emulator::Board> board_;
};

void BM_UpdateCycle(benchmark::State& state, const char* boardFile) {
  Machine machine(boardFile);
  if (!machine.ok()) {
    state.SkipWithError("board not loaded or no chip detected");
    return;
  }
  const std::uint64_t ports0 = machine.board().ports.counters.Total();
  const std::uint64_t tx0 = machine.board().host.Transactions();
  std::uint64_t cycles = 0;
  for (auto _ : state) {
    UpdateCycle();
    ++cycles;
  }
  const double n = static_cast<double>(cycles);
  const double tx = static_cast<double>(machine.board().host.Transactions() - tx0) / n;
  state.counters["chips"] = ChipList.Count;
  state.counters["port_ops"] = static_cast<double>(machine.board().ports.counters.Total() - ports0) / n;
  state.counters["smbus_tx"] = tx;
  state.counters["smbus_budget_ms"] = tx * 3.0;
}

// One chip's readout: the time between taking and releasing its bus mutex
// (no other process contends, so the wait itself is negligible).
void BM_ChipReadout(benchmark::State& state, const char* boardFile) {
  Machine machine(boardFile);
  const auto chip = static_cast<std::size_t>(state.range(0));
  if (!machine.ok() || chip >= ChipList.Count) {
    state.SkipWithError("no such chip on this board");
    return;
  }
  const std::uint64_t ports0 = machine.board().ports.counters.Total();
  std::uint64_t reads = 0;
  for (auto _ : state) {
    ChipReadout(chip);
    ++reads;
  }
  state.SetLabel(ChipList.Chips[chip].Name);
  state.counters["port_ops"] =
      static_cast<double>(machine.board().ports.counters.Total() - ports0) / static_cast<double>(reads);
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One update cycle when every chip is a kernel hwmon device: the readings a
// cycle takes (every offered input), wall and CPU time per reading, and the
// system calls made on the sysfs files per reading (one pread each; files are
// opened once, at detection).
void BM_KernelUpdateCycle(benchmark::State& state, const char* boardFile) {
  Machine machine(boardFile);
  if (!machine.ok()) {
    state.SkipWithError("board not loaded or no chip detected");
    return;
  }
  std::size_t readings = 0;
  for (std::size_t i = 0; i < ChipList.Count; ++i) {
    const ChipEntry& e = ChipList.Chips[i];
    if (e.Bus == kBusKernel) readings += std::size_t{e.TempCount} + e.VoltCount + e.FanCount;
  }
  const std::uint64_t calls0 = KernelFileCalls();
  const double cpu0 = ProcessCpuSeconds();
  const auto wall0 = std::chrono::steady_clock::now();
  std::uint64_t cycles = 0;
  for (auto _ : state) {
    UpdateCycle();
    ++cycles;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  const double cpu = ProcessCpuSeconds() - cpu0;
  const double reads = static_cast<double>(cycles) * static_cast<double>(readings);
  state.counters["chips"] = ChipList.Count;
  state.counters["readings"] = static_cast<double>(readings);
  state.counters["wall_us_per_reading"] = wall / reads * 1e6;
  state.counters["cpu_us_per_reading"] = cpu / reads * 1e6;
  state.counters["syscalls_per_reading"] = static_cast<double>(KernelFileCalls() - calls0) / reads;
}

}  // namespace

BENCHMARK_CAPTURE(BM_KernelUpdateCycle, desktop, "desktop.json")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_UpdateCycle, one_winbond, "w83627hf.json")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_UpdateCycle, winbond_lm75_lm90, "winbond-lm75-lm90.json")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_UpdateCycle, as99127f_smbus, "as99127f-smbus.json")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ChipReadout, one_winbond, "w83627hf.json")
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ChipReadout, winbond_lm75_lm90, "winbond-lm75-lm90.json")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Every Winbond model on the ISA pair: port operations per readout, four for
// each register access of the model's list.
BENCHMARK_CAPTURE(BM_ChipReadout, w83627hf, "w83627hf.json")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChipReadout, w83782d, "w83782d.json")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChipReadout, w83783s, "w83783s.json")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChipReadout, w83697hf, "w83697hf.json")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChipReadout, w83637hf, "w83637hf.json")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChipReadout, w83627thf, "w83627thf.json")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChipReadout, w83627ehf, "w83627ehf.json")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChipReadout, as99127f_isa, "as99127f-isa.json")->Arg(0)->Unit(benchmark::kMicrosecond);
