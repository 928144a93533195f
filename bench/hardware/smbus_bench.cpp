// One SMBus byte read on the emulated ICH host: its wall time (a transaction
// sleeps at least 3 ms after the start) and the port operations it makes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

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
  for (auto _ : state) benchmark::DoNotOptimize(SmbusReadByte(0x2D, 0x20));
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
  for (auto _ : state) benchmark::DoNotOptimize(SmbusReadByte(0x48, 0x00));
  Report(state, *board, before);
}
BENCHMARK(BM_SmbusReadAbsent)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly();

}  // namespace
