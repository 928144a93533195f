// SPDX-License-Identifier: Apache-2.0
#include "display/history.h"

#include <time.h>

#include <chrono>
#include <limits>
#include <optional>

#include "display/layout.h"
#include "hardware/binding.h"
#include "settings/chiplist.h"

namespace {

constexpr float kGap = std::numeric_limits<float>::quiet_NaN();

// Captions of the slots in the graph window, by slot.
constexpr std::array<const char*, kSlotCount> kCaptions = {
    "CPU",  "SYS",   "AUX",    "HD0",     "HD1",     "HD2",     "HD3",      "HD4",      "HD5",
    "HD6",  "HD7",   "VCoreA", "VCoreB",  "+2.5V",   "+3.3V",   "+5V",      "+12V",     "-5V",
    "-12V", "+5VSB", "+VBAT",  "CPU fan", "SYS fan", "AUX fan", "CPU fan2", "SYS fan2", "AUX fan2"};

constexpr std::array<std::size_t, kHistorySeriesCount> MakeColumnOrder() {
  std::array<std::size_t, kHistorySeriesCount> order{};
  std::size_t n = 0;
  for (std::size_t slot = kSlotCpu; slot < kFirstVoltSlot; ++slot) order[n++] = slot;
  for (std::size_t fan = 0; fan < kFanControlCount; ++fan) {
    order[n++] = kFirstFanSlot + fan;
    order[n++] = DutySeries(fan);
  }
  for (std::size_t slot = kFirstVoltSlot; slot < kFirstFanSlot; ++slot) order[n++] = slot;
  return order;
}

float Whole(const std::int32_t* value) {
  return value != nullptr ? static_cast<float>(*value) : kGap;
}

}  // namespace

const std::array<std::size_t, kHistorySeriesCount> kHistoryColumnOrder = MakeColumnOrder();

bool HistoryEnabled = true;

HistoryUnit UnitOfSeries(std::size_t series) {
  if (IsDutySeries(series)) return HistoryUnit::kPercent;
  switch (KindOfSlot(series)) {
    case SlotKind::kTemp:
    case SlotKind::kDisk:
      return HistoryUnit::kCelsius;
    case SlotKind::kVolt:
      return HistoryUnit::kVolt;
    case SlotKind::kFan:
      return HistoryUnit::kRpm;
  }
  return HistoryUnit::kCelsius;
}

std::string UnitText(HistoryUnit unit) {
  switch (unit) {
    case HistoryUnit::kCelsius:
      return "\xB0"
             "C";
    case HistoryUnit::kVolt:
      return "V";
    case HistoryUnit::kRpm:
      return "RPM";
    case HistoryUnit::kPercent:
      return "%";
  }
  return {};
}

std::string SeriesColumnName(std::size_t series) {
  if (IsDutySeries(series)) return std::string(kSlotNames[FanSlotOfDuty(series)]) + " duty";
  return series < kSlotCount ? kSlotNames[series] : "";
}

std::string SeriesCaption(std::size_t series) {
  if (IsDutySeries(series)) return std::string(kCaptions[FanSlotOfDuty(series)]) + " power";
  return series < kSlotCount ? kCaptions[series] : "";
}

HistorySample TakeHistorySample(const DiskReadings& disks, std::uint8_t staleChips) {
  HistorySample sample;
  sample.fill(kGap);
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    if (!RowExists(slot, disks.count)) continue;
    const SensorSlot& s = Param.Slots[slot];
    // A chip the cycle did not read holds an older cycle's readings.
    const bool read =
        KindOfSlot(slot) == SlotKind::kDisk || s.Chip >= kMaxChips || (staleChips & (1u << s.Chip)) == 0;
    switch (KindOfSlot(slot)) {
      case SlotKind::kTemp:
        if (read) sample[slot] = Whole(BoundTemp(s));
        break;
      case SlotKind::kDisk: {
        const std::size_t k = slot - kSlotHd0;
        if ((disks.stale & (1u << k)) == 0 && HasDiskTemperature(disks.temps[k])) {
          sample[slot] = static_cast<float>(disks.temps[k]);
        }
        break;
      }
      case SlotKind::kVolt:
        if (const float* v = BoundVolt(s); v != nullptr && read) sample[slot] = *v;
        break;
      case SlotKind::kFan: {
        if (read) sample[slot] = Whole(BoundFan(s));
        const std::size_t fan = FanNumberOfSlot(slot);
        if (HasPowerLine(slot)) sample[DutySeries(fan)] = static_cast<float>(ChipList.FanDuty[fan + 1]);
        break;
      }
    }
  }
  return sample;
}

HistoryRing& MonitorHistory() {
  static HistoryRing ring(kHistoryCapacity, kHistorySeriesCount);
  return ring;
}

namespace {

struct ClockPair {
  std::int64_t wall = 0;
  std::int64_t boot = 0;
};
std::optional<ClockPair> LastSampleClocks;

}  // namespace

std::int64_t WallClockStep(std::int64_t wallBefore, std::int64_t bootBefore, std::int64_t wallNow,
                           std::int64_t bootNow) {
  const std::int64_t step = (wallNow - wallBefore) - (bootNow - bootBefore);
  return (step > kWallStepToleranceMs || step < -kWallStepToleranceMs) ? step : 0;
}

void ResetHistoryClockSteps() {
  LastSampleClocks.reset();
}

void RecordHistory(std::int64_t timeMs, const DiskReadings& disks, std::uint8_t staleChips) {
  if (!HistoryEnabled) return;
  const std::int64_t boot = HistoryBootClockMs();
  if (LastSampleClocks) {
    MonitorHistory().Shift(WallClockStep(LastSampleClocks->wall, LastSampleClocks->boot, timeMs, boot));
  }
  LastSampleClocks = ClockPair{timeMs, boot};
  const HistorySample sample = TakeHistorySample(disks, staleChips);
  MonitorHistory().Append(timeMs, sample);
}

namespace {

std::function<std::int64_t()>& Clock() {
  static std::function<std::int64_t()> clock;
  return clock;
}

std::function<std::int64_t()>& BootClock() {
  static std::function<std::int64_t()> clock;
  return clock;
}

}  // namespace

void SetHistoryClock(std::function<std::int64_t()> clock) {
  Clock() = std::move(clock);
  // Readings of another clock say nothing about a step of this one.
  ResetHistoryClockSteps();
}

std::int64_t HistoryClockMs() {
  if (Clock()) return Clock()();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void SetHistoryBootClock(std::function<std::int64_t()> clock) {
  BootClock() = std::move(clock);
  ResetHistoryClockSteps();
}

std::int64_t HistoryBootClockMs() {
  if (BootClock()) return BootClock()();
  if (Clock()) return Clock()();
  timespec ts{};
  if (::clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return HistoryClockMs();
  return std::int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1'000'000;
}
