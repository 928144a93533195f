// SPDX-License-Identifier: Apache-2.0
#include "display/history_graph.h"

#include <limits>

#include "tests/display/display_fixture.h"

namespace {

constexpr float kGap = std::numeric_limits<float>::quiet_NaN();
constexpr std::int64_t kMin = 60 * 1000;
constexpr std::int64_t kHour = 60 * kMin;
// 2026-12-15 10:07:30 UTC.
constexpr std::int64_t kNow = 1'797'328'800'000 + 7 * kMin + 30'000;

std::vector<std::string> Labels(const std::vector<TimeTick>& ticks) {
  std::vector<std::string> labels;
  for (const TimeTick& t : ticks) labels.push_back(t.label);
  return labels;
}

// Each zoom gets ticks at whole local minutes or hours, six parts at most.
TEST(HistoryGraph, TimeTicksForEachZoom) {
  struct Case {
    std::int64_t zoom;
    std::int64_t offsetSeconds;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {10 * kMin, 0, {"09:58", "10:00", "10:02", "10:04", "10:06"}},
      {kHour, 0, {"09:10", "09:20", "09:30", "09:40", "09:50", "10:00"}},
      {6 * kHour, 0, {"05:00", "06:00", "07:00", "08:00", "09:00", "10:00"}},
      {24 * kHour, 0, {"12:00", "16:00", "20:00", "00:00", "04:00", "08:00"}},
      // Half-hour zones: the ticks are whole hours of local time.
      {6 * kHour, 5 * 3600 + 1800, {"10:00", "11:00", "12:00", "13:00", "14:00", "15:00"}},
      {kHour, -3 * 3600, {"06:10", "06:20", "06:30", "06:40", "06:50", "07:00"}},
  };
  for (const Case& c : cases) {
    const TimeSpan span{kNow - c.zoom, kNow};
    const std::vector<TimeTick> ticks = TimeTicks(span, c.offsetSeconds, 6);
    EXPECT_EQ(Labels(ticks), c.labels) << c.zoom / kMin << " min, offset " << c.offsetSeconds;
    for (const TimeTick& t : ticks) {
      EXPECT_GE(t.timeMs, span.from);
      EXPECT_LE(t.timeMs, span.to);
    }
  }
  EXPECT_TRUE(TimeTicks({kNow, kNow}, 0, 6).empty());
}

class HistoryGraphTest : public DisplayTest {
 protected:
  HistoryRing ring{64, kHistorySeriesCount};

  void Add(std::int64_t t, float cpu, float sys = kGap) {
    HistorySample s;
    s.fill(kGap);
    s[kSlotCpu] = cpu;
    s[kSlotSys] = sys;
    ring.Append(t, s);
  }
};

TEST_F(HistoryGraphTest, TheSpanEndsAtTheNewestReading) {
  EXPECT_EQ(VisibleSpan(ring, 10 * kMin, kNow).to, kNow) << "an empty history ends now";
  for (int i = 0; i < 30; ++i) Add(kNow - 20 * kMin + i * kMin, static_cast<float>(i));
  const TimeSpan span = VisibleSpan(ring, 10 * kMin, kNow + 5 * kHour);
  EXPECT_EQ(span.to, kNow + 9 * kMin);
  EXPECT_EQ(span.from, kNow - kMin);
  const auto samples = SamplesIn(ring, span);
  EXPECT_EQ(samples, std::make_pair(std::size_t{19}, std::size_t{30})) << "both ends included";
}

TEST_F(HistoryGraphTest, FiguresOfTheSpanLeaveGapsOut) {
  Add(0, 50);  // outside the span below
  Add(kMin, 40);
  Add(2 * kMin, kGap);
  Add(3 * kMin, 44);
  Add(4 * kMin, 39);
  const SeriesStats stats = StatsOf(ring, kSlotCpu, SamplesIn(ring, {kMin, 4 * kMin}));
  EXPECT_EQ(stats.count, 3u);
  EXPECT_EQ(stats.min, 39);
  EXPECT_EQ(stats.max, 44);
  EXPECT_DOUBLE_EQ(stats.average, 41.0);
  EXPECT_EQ(StatsText(kSlotCpu, stats),
            "CPU: min 39 \xB0"
            "C, max 44 \xB0"
            "C, average 41.0 \xB0"
            "C");
  EXPECT_EQ(StatsOf(ring, kSlotSys, SamplesIn(ring, {0, 4 * kMin})).count, 0u);
  EXPECT_EQ(StatsText(kSlotSys, {}), "SYS: no reading");
}

TEST_F(HistoryGraphTest, LinesBreakAtGapsAndLongPauses) {
  const std::int64_t step = 5000;
  Add(0, 40);
  Add(step, 41);
  Add(2 * step, kGap);
  Add(3 * step, 42);
  Add(4 * step, 43);
  Add(4 * step + kHour, 44);  // the machine slept for an hour
  Add(5 * step + kHour, 45);
  const auto runs = LineRuns(ring, kSlotCpu, {0, ring.Size()}, MaxLineStepMs(5));
  using Run = std::pair<std::size_t, std::size_t>;
  EXPECT_EQ(runs, (std::vector<Run>{{0, 2}, {3, 5}, {5, 7}}));
  EXPECT_TRUE(LineRuns(ring, kSlotSys, {0, ring.Size()}, MaxLineStepMs(5)).empty());
}

TEST_F(HistoryGraphTest, ValueAxisCoversTheValuesAndANearbyLimit) {
  struct Case {
    std::vector<float> values;
    AlarmBand band;
    double lo, hi;
  };
  const Case cases[] = {
      {{45, 45, 45}, {}, 40, 50},          // a flat line gets the least span of 10 degrees
      {{38, 62}, {}, 35, 65},              // covered at nice steps of 5
      {{38, 52}, {true, 0, 60}, 35, 65},   // the upper limit is near, the lower one far
      {{38, 52}, {true, 0, 200}, 35, 55},  // neither limit is near
      {{}, {true, 20, 60}, 10, 70},        // nothing read yet: the band
      {{-12, -3}, {}, -14, -2},            // below zero
  };
  for (const Case& c : cases) {
    ring.Clear();
    for (std::size_t i = 0; i < c.values.size(); ++i) Add(static_cast<std::int64_t>(i) * 1000, c.values[i]);
    const ValueAxis axis = ValueAxisFor(ring, {kSlotCpu}, {0, ring.Size()}, c.band, 6);
    EXPECT_DOUBLE_EQ(axis.lo, c.lo) << c.values.size();
    EXPECT_DOUBLE_EQ(axis.hi, c.hi) << c.values.size();
    ASSERT_GE(axis.ticks.size(), 2u);
    EXPECT_LE(axis.ticks.size(), 7u);
    EXPECT_DOUBLE_EQ(axis.ticks.front(), axis.lo);
    EXPECT_DOUBLE_EQ(axis.ticks.back(), axis.hi);
  }
}

TEST_F(HistoryGraphTest, AlarmBandAndPointsFollowTheSlotsLimits) {
  SensorSlot& cpu = Param.Slots[kSlotCpu];
  Bind(kSlotCpu, 1);
  cpu.AlarmOn = 1;
  cpu.AlarmMin = 20;
  cpu.AlarmMax = 50;
  const AlarmBand band = AlarmBandOf(kSlotCpu);
  EXPECT_TRUE(band.on);
  EXPECT_EQ(band.min, 20);
  EXPECT_EQ(band.max, 50);
  // Both limits raise the alarm themselves.
  for (float v : {50.0f, 20.0f, 70.0f, -5.0f}) EXPECT_TRUE(IsAlarmValue(kSlotCpu, v)) << v;
  for (float v : {21.0f, 49.0f, kGap}) EXPECT_FALSE(IsAlarmValue(kSlotCpu, v)) << v;
  cpu.AlarmOn = 0;
  EXPECT_FALSE(AlarmBandOf(kSlotCpu).on);
  EXPECT_FALSE(IsAlarmValue(kSlotCpu, 70));
  EXPECT_FALSE(AlarmBandOf(DutySeries(0)).on) << "duties have no alarm";
}

TEST(HistoryGraph, ValueTexts) {
  EXPECT_EQ(GraphValueText(HistoryUnit::kVolt, 12.16), "12.16 V");
  EXPECT_EQ(GraphValueText(HistoryUnit::kRpm, 2812), "2812 RPM");
  EXPECT_EQ(GraphValueText(HistoryUnit::kPercent, 75), "75%");
  EXPECT_EQ(GraphValueText(HistoryUnit::kCelsius, -0.2),
            "0 \xB0"
            "C");
  EXPECT_EQ(GraphValueText(HistoryUnit::kCelsius, 41.26, 1),
            "41.3 \xB0"
            "C");
}

}  // namespace
