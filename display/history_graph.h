// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "display/history.h"
#include "display/history_ring.h"

// What the graph window draws, computed without the toolkit: the visible time
// span, the ticks of both axes, the value range, the runs of points between
// gaps, the alarm band and alarm points, and the figures of the visible span.

// The four zooms: the last 10 minutes, hour, 6 hours, 24 hours.
inline constexpr std::array<std::int64_t, 4> kHistoryZoomsMs = {10LL * 60 * 1000, 60LL * 60 * 1000,
                                                                6LL * 60 * 60 * 1000, 24LL * 60 * 60 * 1000};

// Series that may share one graph: temperatures with disks, voltages, and
// fans with their duties (the duties on an axis of their own, 0 to 100 %).
enum class GraphGroup { kTemperature, kVoltage, kFan };
GraphGroup GroupOfSeries(std::size_t series);

struct TimeSpan {
  std::int64_t from = 0;
  std::int64_t to = 0;
};

// The span a zoom shows: it ends at the newest sample (at `nowMs` while the
// ring is empty), so the graph moves only when a reading arrives.
TimeSpan VisibleSpan(const HistoryRing& ring, std::int64_t zoomMs, std::int64_t nowMs);

// The samples of the ring within the span, as [first, last) indexes.
std::pair<std::size_t, std::size_t> SamplesIn(const HistoryRing& ring, TimeSpan span);

struct TimeTick {
  std::int64_t timeMs = 0;
  std::string label;  // "HH:MM" in local time
};

// Ticks at whole multiples of a step of 1, 2, 5, 10, 15 or 30 minutes or 1, 2,
// 3, 4, 6 or 12 hours of local time (UTC plus the offset): the shortest step
// that divides the span into at most maxTicks parts.
std::vector<TimeTick> TimeTicks(TimeSpan span, std::int64_t utcOffsetSeconds, int maxTicks);
// The local time's offset from UTC at a moment, in seconds.
std::int64_t LocalUtcOffsetSeconds(std::int64_t timeMs);

struct SeriesStats {
  std::size_t count = 0;  // values read within the span (gaps are not counted)
  float min = 0;
  float max = 0;
  double average = 0;
};
SeriesStats StatsOf(const HistoryRing& ring, std::size_t series, std::pair<std::size_t, std::size_t> samples);

// The alarm band of a series: its slot's limits while the slot is shown and
// its alarm is on. A value at or beyond a limit is in alarm.
struct AlarmBand {
  bool on = false;
  double min = 0;
  double max = 0;
};
AlarmBand AlarmBandOf(std::size_t series);
// Whether a value read for a series is in alarm by its slot's current limits.
bool IsAlarmValue(std::size_t series, float value);

struct ValueAxis {
  double lo = 0;
  double hi = 1;
  std::vector<double> ticks;  // lo and hi are ticks themselves
};
// A range and ticks at 1, 2 or 5 times a power of ten covering the values of
// the series within the samples, never narrower than the unit's least span
// (10 degrees, half a volt, 500 RPM), stretched to take in an alarm limit that
// lies within twice that range of the values, with a strip beyond it.
ValueAxis ValueAxisFor(const HistoryRing& ring, const std::vector<std::size_t>& series,
                       std::pair<std::size_t, std::size_t> samples, const AlarmBand& band, int maxTicks);

// The runs of consecutive values of a series within the samples, as
// [first, last) indexes: a gap ends a run, and so does a step in time longer
// than maxStepMs (the monitor did not run, or the machine slept).
std::vector<std::pair<std::size_t, std::size_t>> LineRuns(const HistoryRing& ring, std::size_t series,
                                                          std::pair<std::size_t, std::size_t> samples,
                                                          std::int64_t maxStepMs);
// The longest step drawn as a line at a sensor interval in seconds.
std::int64_t MaxLineStepMs(std::int32_t sensorIntervalSeconds);

// A value with its unit for the axis and the figures (Windows-1252):
// "45 °C", "12.16 V", "2812 RPM", "75%"; extraDecimals more digits than the
// unit's own (whole, or 2 for volts), for averages.
std::string GraphValueText(HistoryUnit unit, double value, int extraDecimals = 0);
// A tick's number with as many decimals as the step between ticks needs:
// "40", "12.5", "0.25".
std::string AxisTickText(double value, double step);
// "CPU: min 38 °C, max 62 °C, average 45.3 °C", or "CPU: no reading" for an
// empty span.
std::string StatsText(std::size_t series, const SeriesStats& stats);
