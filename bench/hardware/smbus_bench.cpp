// SPDX-License-Identifier: Apache-2.0
// One SMBus byte read on the emulated ICH host: its wall time (a transaction
// sleeps at least 3 ms after the start) and the port operations it makes.
// read_median_ms is the median of the single reads of a repetition; the
// time column is their mean, which a few late wake-ups of a busy machine pull up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "emulator/board.h"
#include "hardware/smbus.h"

namespace {

std::shared_ptr<emulator::Board> Install(const std::string& json) {
  std::string error;
  auto board = emulator::LoadBoardText(json, "bench board", error);
  if (!board) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return nullptr;
  }
  emulator::InstallBoardBackends(board);
  SmbusBase = 0x0400;
  return board;
}

// Runs the read once per iteration, each timed on its own.
template <typename Read>
void TimeReads(benchmark::State& state, Read read) {
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(read());
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  if (ms.empty()) return;
  std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(ms.size() / 2), ms.end());
  state.counters["read_median_ms"] = ms[ms.size() / 2];
}

void Report(benchmark::State& state, const emulator::Board& board, const emulator::PortCounters& before) {
  const auto& c = board.ports.counters;
  const double n = static_cast<double>(state.iterations());
  state.counters["port_ops"] = static_cast<double>(c.Total() - before.Total()) / n;
  state.counters["byte_reads"] = static_cast<double>(c.byteReads - before.byteReads) / n;
  state.counters["byte_writes"] = static_cast<double>(c.byteWrites - before.byteWrites) / n;
  state.counters["floor_ms"] = 3;
}

// A present device on an idle host: the common case of every readout.
void BM_SmbusReadByte(benchmark::State& state) {
  auto board = Install(R"({"chipset": {"lpc_device": "0x24D0", "smbus": {"io_base": "0x0400"}},
                           "smbus": [{"address": "0x2D", "model": "registers", "banks": {"0": {"0x20": 127}}}]})");
  if (!board) return state.SkipWithError("board");
  const auto before = board->ports.counters;
  TimeReads(state, [] { return SmbusReadByte(0x2D, 0x20); });
  Report(state, *board, before);
}
BENCHMARK(BM_SmbusReadByte)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly();

// An address without a device: what every empty address of a scan costs.
void BM_SmbusReadAbsent(benchmark::State& state) {
  auto board = Install(R"({"chipset": {"lpc_device": "0x24D0", "smbus": {"io_base": "0x0400"}}})");
  if (!board) return state.SkipWithError("board");
  const auto before = board->ports.counters;
  TimeReads(state, [] { return SmbusReadByte(0x48, 0x00); });
  Report(state, *board, before);
}
BENCHMARK(BM_SmbusReadAbsent)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly();

}  // namespace
