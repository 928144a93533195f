// SPDX-License-Identifier: Apache-2.0
#include "display/history_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "display/value_text.h"

namespace {

constexpr std::int64_t kMinuteMs = 60 * 1000;
constexpr std::int64_t kHourMs = 60 * kMinuteMs;
constexpr std::array<std::int64_t, 12> kTimeSteps = {
    kMinuteMs, 2 * kMinuteMs, 5 * kMinuteMs, 10 * kMinuteMs, 15 * kMinuteMs, 30 * kMinuteMs,
    kHourMs,   2 * kHourMs,   3 * kHourMs,   4 * kHourMs,    6 * kHourMs,    12 * kHourMs};

// Floor division and modulo for times that may lie before 1970.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

double LeastSpan(HistoryUnit unit) {
  switch (unit) {
    case HistoryUnit::kCelsius:
      return 10;
    case HistoryUnit::kVolt:
      return 0.5;
    case HistoryUnit::kRpm:
      return 500;
    case HistoryUnit::kPercent:
      return 100;
  }
  return 1;
}

// The step of 1, 2 or 5 times a power of ten nearest above range / maxTicks.
double NiceStep(double range, int maxTicks) {
  const double raw = range / std::max(maxTicks - 1, 1);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

}  // namespace

GraphGroup GroupOfSeries(std::size_t series) {
  switch (UnitOfSeries(series)) {
    case HistoryUnit::kCelsius:
      return GraphGroup::kTemperature;
    case HistoryUnit::kVolt:
      return GraphGroup::kVoltage;
    case HistoryUnit::kRpm:
    case HistoryUnit::kPercent:
      return GraphGroup::kFan;
  }
  return GraphGroup::kTemperature;
}

TimeSpan VisibleSpan(const HistoryRing& ring, std::int64_t zoomMs, std::int64_t nowMs) {
  const std::int64_t to = ring.Size() > 0 ? ring.Time(ring.Size() - 1) : nowMs;
  return {to - zoomMs, to};
}

std::pair<std::size_t, std::size_t> SamplesIn(const HistoryRing& ring, TimeSpan span) {
  const std::size_t first = ring.FirstAtOrAfter(span.from);
  const std::size_t last = ring.FirstAtOrAfter(span.to + 1);
  return {first, std::max(first, last)};
}

std::vector<TimeTick> TimeTicks(TimeSpan span, std::int64_t utcOffsetSeconds, int maxTicks) {
  std::vector<TimeTick> ticks;
  const std::int64_t length = span.to - span.from;
  if (length <= 0 || maxTicks <= 0) return ticks;
  std::int64_t step = kTimeSteps.back();
  for (std::int64_t s : kTimeSteps) {
    if (length / s <= maxTicks) {
      step = s;
      break;
    }
  }
  const std::int64_t offsetMs = utcOffsetSeconds * 1000;
  // The first multiple of the step at or after the span's start, in local time.
  std::int64_t local = FloorDiv(span.from + offsetMs + step - 1, step) * step;
  for (; local - offsetMs <= span.to; local += step) {
    const std::int64_t minutes = FloorDiv(local, kMinuteMs);
    const std::int64_t minuteOfDay = minutes - FloorDiv(minutes, 24 * 60) * 24 * 60;
    char label[32];
    std::snprintf(label, sizeof label, "%02d:%02d", static_cast<int>(minuteOfDay / 60),
                  static_cast<int>(minuteOfDay % 60));
    ticks.push_back({local - offsetMs, label});
  }
  return ticks;
}

std::int64_t LocalUtcOffsetSeconds(std::int64_t timeMs) {
  const std::time_t t = static_cast<std::time_t>(FloorDiv(timeMs, 1000));
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

SeriesStats StatsOf(const HistoryRing& ring, std::size_t series,
                    std::pair<std::size_t, std::size_t> samples) {
  SeriesStats stats;
  double sum = 0;
  for (std::size_t i = samples.first; i < samples.second; ++i) {
    const float v = ring.Value(series, i);
    if (std::isnan(v)) continue;
    if (stats.count == 0 || v < stats.min) stats.min = v;
    if (stats.count == 0 || v > stats.max) stats.max = v;
    sum += v;
    ++stats.count;
  }
  if (stats.count > 0) stats.average = sum / static_cast<double>(stats.count);
  return stats;
}

AlarmBand AlarmBandOf(std::size_t series) {
  if (series >= kSlotCount) return {};
  const SensorSlot& slot = Param.Slots[series];
  if (slot.Shown == 0 || slot.AlarmOn == 0) return {};
  return {true, static_cast<double>(slot.AlarmMin), static_cast<double>(slot.AlarmMax)};
}

bool IsAlarmValue(std::size_t series, float value) {
  if (series >= kSlotCount || std::isnan(value)) return false;
  return IsOutOfRange(Param.Slots[series], static_cast<double>(value));
}

ValueAxis ValueAxisFor(const HistoryRing& ring, const std::vector<std::size_t>& series,
                       std::pair<std::size_t, std::size_t> samples, const AlarmBand& band, int maxTicks) {
  const HistoryUnit unit = series.empty() ? HistoryUnit::kCelsius : UnitOfSeries(series.front());
  const double least = LeastSpan(unit);
  bool any = false;
  double lo = 0, hi = 0;
  for (std::size_t s : series) {
    const SeriesStats stats = StatsOf(ring, s, samples);
    if (stats.count == 0) continue;
    lo = any ? std::min(lo, double(stats.min)) : stats.min;
    hi = any ? std::max(hi, double(stats.max)) : stats.max;
    any = true;
  }
  if (!any) {
    // Nothing to show: the alarm band if there is one, else a range from zero.
    lo = band.on ? std::min(band.min, band.max) : 0;
    hi = band.on ? std::max(band.min, band.max) : least;
  }
  if (hi - lo < least) {
    const double middle = (lo + hi) / 2;
    lo = middle - least / 2;
    hi = middle + least / 2;
  }
  if (band.on) {
    // A limit not far from the values is worth seeing, the headroom left and a
    // strip of the zone beyond it.
    const double reach = 2 * (hi - lo);
    const double low = lo, high = hi;
    if (band.max >= low - reach && band.max <= high + reach) hi = std::max(hi, band.max + reach / 20);
    if (band.min >= low - reach && band.min <= high + reach) lo = std::min(lo, band.min - reach / 20);
  }
  const double step = NiceStep(hi - lo, std::max(maxTicks, 2));
  ValueAxis axis;
  axis.lo = std::floor(lo / step) * step;
  axis.hi = std::ceil(hi / step) * step;
  if (axis.hi <= axis.lo) axis.hi = axis.lo + step;
  for (double v = axis.lo; v <= axis.hi + step / 2; v += step) {
    // Sums of the step drift; a tick near zero is zero.
    axis.ticks.push_back(std::abs(v) < step / 1e6 ? 0.0 : v);
  }
  return axis;
}

std::vector<std::pair<std::size_t, std::size_t>> LineRuns(const HistoryRing& ring, std::size_t series,
                                                          std::pair<std::size_t, std::size_t> samples,
                                                          std::int64_t maxStepMs) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::size_t start = samples.first;
  bool open = false;
  for (std::size_t i = samples.first; i < samples.second; ++i) {
    const bool gap = std::isnan(ring.Value(series, i));
    if (open && (gap || ring.Time(i) - ring.Time(i - 1) > maxStepMs)) {
      runs.emplace_back(start, i);
      open = false;
    }
    if (!gap && !open) {
      start = i;
      open = true;
    }
  }
  if (open) runs.emplace_back(start, samples.second);
  return runs;
}

std::int64_t MaxLineStepMs(std::int32_t sensorIntervalSeconds) {
  const std::int64_t interval = std::clamp<std::int64_t>(sensorIntervalSeconds, 1, 24 * 60 * 60);
  return interval * 1000 * 5 / 2;
}

std::string GraphValueText(HistoryUnit unit, double value, int extraDecimals) {
  const int decimals = (unit == HistoryUnit::kVolt ? 2 : 0) + std::max(extraDecimals, 0);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string text = buf;
  // A value that rounds to zero is written without a sign.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text + (unit == HistoryUnit::kPercent ? "" : " ") + UnitText(unit);
}

std::string AxisTickText(double value, double step) {
  const int decimals = step > 0 ? std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9))) : 0;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", std::min(decimals, 6), value);
  std::string text = buf;
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string StatsText(std::size_t series, const SeriesStats& stats) {
  const std::string name = SeriesCaption(series) + ": ";
  if (stats.count == 0) return name + "no reading";
  const HistoryUnit unit = UnitOfSeries(series);
  return name + "min " + GraphValueText(unit, stats.min) + ", max " + GraphValueText(unit, stats.max) +
         ", average " + GraphValueText(unit, stats.average, 1);
}
