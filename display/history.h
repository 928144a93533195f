// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "display/history_ring.h"
#include "display/labels.h"
#include "settings/chiplist.h"
#include "settings/param.h"

static_assert(kMaxChips <= 8, "one bit per chip in a byte");

// The history of the monitor's readings: one series per slot (temperatures,
// disks, voltages, fans) and one per fan for the duty fan control gives it,
// sampled on every sensor tick into a ring of fixed size kept in memory only.

// A slot's series is the slot's index; the duty of fan n (0 = CpuFan ..
// 5 = AuxFan2) follows the 27 slots.
inline constexpr std::size_t kHistorySeriesCount = kSlotCount + kFanControlCount;
inline constexpr std::size_t DutySeries(std::size_t fanNumber) {
  return kSlotCount + fanNumber;
}
inline constexpr bool IsDutySeries(std::size_t series) {
  return series >= kSlotCount && series < kHistorySeriesCount;
}
// The fan slot whose duty a duty series holds.
inline constexpr std::size_t FanSlotOfDuty(std::size_t series) {
  return kFirstFanSlot + (series - kSlotCount);
}

// Samples kept per series: 24 hours at the shortest sensor interval, 3 s (at a
// longer interval the ring reaches further back).
inline constexpr std::size_t kHistoryCapacity = 24 * 60 * 60 / 3;

enum class HistoryUnit { kCelsius, kVolt, kRpm, kPercent };
HistoryUnit UnitOfSeries(std::size_t series);
// The unit as the graph writes it (Windows-1252): "\xB0C", "V", "RPM", "%".
std::string UnitText(HistoryUnit unit);

// The column name of a series in CSV: the slot's name ("Cpu", "HD0", "+12V",
// "CpuFan"), or the fan's name and " duty" ("CpuFan duty").
std::string SeriesColumnName(std::size_t series);
// The name the graph window gives a series: "CPU", "HD0", "+12V", "CPU fan",
// "CPU fan power".
std::string SeriesCaption(std::size_t series);

// Every series in the order of the window's rows: temperatures, disks, each
// fan followed by its duty, voltages.
extern const std::array<std::size_t, kHistorySeriesCount> kHistoryColumnOrder;

// A value per series, NaN where nothing was read.
using HistorySample = std::array<float, kHistorySeriesCount>;

// The readings as the window shows them, taken after an update cycle: each
// existing row's value (voltages unrounded, everything else whole), and each
// fan's duty while its row carries the power line. A row that does not exist,
// a binding that names no listed chip or sensor, a chip the cycle did not read
// and a disk whose last read failed give gaps. staleChips has bit i set for
// ChipList entry i when the cycle did not read it (its readings are older).
HistorySample TakeHistorySample(const DiskReadings& disks, std::uint8_t staleChips);

// Whether the monitor keeps its history (on unless switched off, as the
// benchmark does to compare).
extern bool HistoryEnabled;
// The monitor's history, shared by the main window and the graph window.
HistoryRing& MonitorHistory();
// Appends TakeHistorySample at the given time to MonitorHistory, while
// HistoryEnabled.
//
// The history is dated on the wall clock, as corvane-report's CSV rows are,
// so the graph and an export say the times the rest of the system says. A
// step of the wall clock (set back or forward by hand or by a time sync) is
// told from time that passed by the boot clock, which only counts (through a
// suspend as well): the kept samples move by the step, so the graph goes on
// moving forward and its past keeps its true distance from now.
void RecordHistory(std::int64_t timeMs, const DiskReadings& disks, std::uint8_t staleChips);
// A difference between wall and boot clock that changed by more than this
// since the last sample is a step of the wall clock.
inline constexpr std::int64_t kWallStepToleranceMs = 1000;
// The step of the wall clock between two samples: the wall clock's elapsed
// time less the boot clock's, when it is beyond the tolerance; else 0.
std::int64_t WallClockStep(std::int64_t wallBefore, std::int64_t bootBefore, std::int64_t wallNow,
                           std::int64_t bootNow);
// Forgets the last sample's clock readings (a history started anew).
void ResetHistoryClockSteps();
// The wall clock in milliseconds since 1970-01-01 UTC, or what a clock set
// with SetHistoryClock says (tests, the screenshot tool); an empty function
// puts the wall clock back. Setting either clock starts the step check anew.
std::int64_t HistoryClockMs();
void SetHistoryClock(std::function<std::int64_t()> clock);
// The boot clock in milliseconds (CLOCK_BOOTTIME), or what a clock set with
// SetHistoryBootClock says. While only a wall clock is set (the screenshot
// tool's replay), the boot clock follows it: no step is seen.
std::int64_t HistoryBootClockMs();
void SetHistoryBootClock(std::function<std::int64_t()> clock);
