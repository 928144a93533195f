// SPDX-License-Identifier: Apache-2.0
#include "display/history.h"

#include <cmath>
#include <limits>
#include <vector>

#include "display/history_ring.h"
#include "tests/display/display_fixture.h"

namespace {

constexpr float kGap = std::numeric_limits<float>::quiet_NaN();

// The values of one series from the oldest sample kept.
std::vector<float> SeriesValues(const HistoryRing& ring, std::size_t series) {
  std::vector<float> values;
  for (std::size_t i = 0; i < ring.Size(); ++i) values.push_back(ring.Value(series, i));
  return values;
}

std::vector<std::int64_t> Times(const HistoryRing& ring) {
  std::vector<std::int64_t> times;
  for (std::size_t i = 0; i < ring.Size(); ++i) times.push_back(ring.Time(i));
  return times;
}

TEST(HistoryRing, WrapsAroundKeepingTheNewestInOrder) {
  HistoryRing ring(4, 2);
  for (int t = 1; t <= 7; ++t) {
    const float values[] = {static_cast<float>(t * 10), static_cast<float>(-t)};
    ring.Append(t * 1000, values);
  }
  EXPECT_EQ(ring.Size(), 4u);
  EXPECT_EQ(Times(ring), (std::vector<std::int64_t>{4000, 5000, 6000, 7000}));
  EXPECT_EQ(SeriesValues(ring, 0), (std::vector<float>{40, 50, 60, 70}));
  EXPECT_EQ(SeriesValues(ring, 1), (std::vector<float>{-4, -5, -6, -7}));
  EXPECT_EQ(ring.FirstAtOrAfter(5500), 2u);
  EXPECT_EQ(ring.FirstAtOrAfter(0), 0u);
  EXPECT_EQ(ring.FirstAtOrAfter(8000), 4u);
  EXPECT_TRUE(std::isnan(ring.Value(0, 4))) << "past the end";
}

TEST(HistoryRing, GapsStayGapsAndZeroStaysZero) {
  HistoryRing ring(8, 3);
  const float first[] = {kGap, 0.0f, kGap};
  const float second[] = {41.0f, kGap, kGap};
  const float third[] = {42.0f};  // the other series are not given: gaps
  ring.Append(1000, first);
  ring.Append(2000, second);
  ring.Append(3000, third);
  const std::vector<float> s0 = SeriesValues(ring, 0);
  EXPECT_TRUE(std::isnan(s0[0])) << "a series that starts late has gaps before its first value";
  EXPECT_EQ(s0[1], 41.0f);
  EXPECT_EQ(s0[2], 42.0f);
  const std::vector<float> s1 = SeriesValues(ring, 1);
  EXPECT_EQ(s1[0], 0.0f) << "a reading of zero is a value, not a gap";
  EXPECT_TRUE(std::isnan(s1[1]));
  EXPECT_TRUE(std::isnan(s1[2]));
  EXPECT_FALSE(ring.HasSeries(2)) << "a series that never had a value takes no ring";
  EXPECT_TRUE(std::isnan(ring.Value(2, 0)));
  EXPECT_TRUE(std::isnan(ring.Value(99, 0)));
}

TEST(HistoryRing, AClockSetBackKeepsTheTimesInOrder) {
  HistoryRing ring(8, 1);
  const float v[] = {1.0f};
  ring.Append(10'000, v);
  ring.Append(4'000, v);  // the wall clock went back six seconds
  ring.Append(15'000, v);
  EXPECT_EQ(Times(ring), (std::vector<std::int64_t>{10'000, 10'000, 15'000}));
  EXPECT_EQ(ring.FirstAtOrAfter(10'000), 0u);
  EXPECT_EQ(ring.FirstAtOrAfter(10'001), 2u);
}

TEST(HistoryRing, RevisionChangesWithEveryChange) {
  HistoryRing ring(2, 1);
  const std::uint64_t start = ring.Revision();
  const float v[] = {1.0f};
  ring.Append(1, v);
  ring.Append(2, v);
  ring.Append(3, v);  // a full ring still changes
  EXPECT_EQ(ring.Revision(), start + 3);
  ring.Clear();
  EXPECT_EQ(ring.Revision(), start + 4);
  EXPECT_EQ(ring.Size(), 0u);
  EXPECT_EQ(ring.MemoryBytes(), 0u);
}

// The monitor's ring holds a whole day at the shortest sensor interval and
// never grows, however long the monitor runs.
TEST(HistoryRing, MonitorBoundIsADayAtThreeSecondsAndNeverGrows) {
  HistoryRing ring(kHistoryCapacity, kHistorySeriesCount);
  HistorySample sample;
  sample.fill(kGap);
  sample[kSlotCpu] = 40;
  sample[kSlot12V] = 12.1f;
  constexpr std::int64_t kStep = 3000;
  constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
  std::int64_t t = 0;
  for (; t < kDay; t += kStep) ring.Append(t, sample);
  EXPECT_EQ(ring.Time(0), 0) << "a day at 3 s is all kept";
  EXPECT_EQ(ring.Time(ring.Size() - 1), kDay - kStep);
  const std::size_t bytes = ring.MemoryBytes();
  // The time ring plus two series rings, no more.
  EXPECT_EQ(bytes, kHistoryCapacity * (sizeof(std::int64_t) + 2 * sizeof(float)));
  for (int day = 0; day < 2; ++day) {
    for (std::int64_t end = t + kDay; t < end; t += kStep) ring.Append(t, sample);
  }
  EXPECT_EQ(ring.Size(), kHistoryCapacity);
  EXPECT_EQ(ring.MemoryBytes(), bytes);
  EXPECT_EQ(ring.Time(ring.Size() - 1) - ring.Time(0), kDay - kStep);
}

class HistorySampleTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ChipEntry& chip = ChipList.Chips[0];
    chip.Temps = {0, 45, -3, 0, 0};
    chip.Volts = {0, 1.504f, 12.16f, 0, 0, 0, 0, 0, 0, 0, 0};
    chip.Fans = {0, 2812, 0, 0, 0, 0, 0, 0, 0};
    ChipList.FanDuty = {100, 75, 31, 100, 100, 100, 100, 100, 100};
  }
};

TEST_F(HistorySampleTest, RowsGiveTheirValuesAndEverythingElseGaps) {
  Bind(kSlotCpu, 1);
  Bind(kSlotSys, 2);
  Bind(kSlot12V, 2);
  Bind(kSlotCpuFan, 1);
  Bind(kSlotSysFan, 2);  // reads 0 RPM: a stopped fan is a value
  Param.FanControl[0] = {kSourceCpu, 40, 1, 0};
  // Bound to a chip that is not listed: the row shows 0, the history a gap.
  Param.Slots[kSlotAux].Chip = 3;
  Param.Slots[kSlotAux].Sensor = 1;
  // Bound but not shown.
  Bind(kSlotVCoreA, 1);
  Param.Slots[kSlotVCoreA].Shown = 0;
  DiskReadings disks;
  disks.count = 2;
  disks.temps = {38, 51};
  disks.stale = 0b10;  // HD1 did not answer the last refresh
  Param.Slots[kSlotHd0].Shown = 1;
  Param.Slots[kSlotHd0 + 1].Shown = 1;

  const HistorySample sample = TakeHistorySample(disks, 0);
  EXPECT_EQ(sample[kSlotCpu], 45);
  EXPECT_EQ(sample[kSlotSys], -3);
  EXPECT_EQ(sample[kSlot12V], 12.16f) << "voltages are kept unrounded";
  EXPECT_EQ(sample[kSlotCpuFan], 2812);
  EXPECT_EQ(sample[kSlotSysFan], 0);
  EXPECT_EQ(sample[DutySeries(0)], 75) << "the duty of a controlled fan";
  EXPECT_EQ(sample[kSlotHd0], 38);
  for (std::size_t gap : {std::size_t{kSlotAux}, std::size_t{kSlotVCoreA}, std::size_t{kSlotHd0 + 1},
                          std::size_t{kSlotHd0 + 2}, DutySeries(1), std::size_t{kSlotVBat}}) {
    EXPECT_TRUE(std::isnan(sample[gap])) << SeriesColumnName(gap);
  }
}

// A chip the cycle did not read (another program held its bus) keeps its last
// readings in its rows; the history has gaps for them, and only for them.
TEST_F(HistorySampleTest, AChipNotReadThisCycleGivesGaps) {
  ChipList.Count = 2;
  ChipList.Chips[1].Temps = {0, 30, 0, 0, 0};
  Bind(kSlotCpu, 1);
  Bind(kSlot12V, 2);
  Bind(kSlotCpuFan, 1);
  Param.Slots[kSlotSys] = Param.Slots[kSlotCpu];
  Param.Slots[kSlotSys].Chip = 1;
  const HistorySample skipped = TakeHistorySample({}, 0b01);
  for (std::size_t s : {std::size_t{kSlotCpu}, std::size_t{kSlot12V}, std::size_t{kSlotCpuFan}}) {
    EXPECT_TRUE(std::isnan(skipped[s])) << SeriesColumnName(s);
  }
  EXPECT_EQ(skipped[kSlotSys], 30) << "the other chip was read";
  const HistorySample read = TakeHistorySample({}, 0);
  EXPECT_EQ(read[kSlotCpu], 45);
  EXPECT_EQ(read[kSlotSys], 30);
}

TEST_F(HistorySampleTest, RecordingFollowsTheSwitch) {
  Bind(kSlotCpu, 1);
  HistoryRing& ring = MonitorHistory();
  ring.Clear();
  HistoryEnabled = false;
  RecordHistory(1000, {}, 0);
  EXPECT_EQ(ring.Size(), 0u);
  HistoryEnabled = true;
  RecordHistory(2000, {}, 0);
  ASSERT_EQ(ring.Size(), 1u);
  EXPECT_EQ(ring.Value(kSlotCpu, 0), 45);
  ring.Clear();
}

TEST(HistorySeries, NamesAndUnits) {
  struct Case {
    std::size_t series;
    const char* column;
    const char* caption;
    HistoryUnit unit;
  };
  const Case cases[] = {
      {kSlotCpu, "Cpu", "CPU", HistoryUnit::kCelsius},
      {kSlotHd0 + 7, "HD7", "HD7", HistoryUnit::kCelsius},
      {kSlotMinus12V, "-12V", "-12V", HistoryUnit::kVolt},
      {kSlotAuxFan2, "AuxFan2", "AUX fan2", HistoryUnit::kRpm},
      {DutySeries(0), "CpuFan duty", "CPU fan power", HistoryUnit::kPercent},
      {DutySeries(5), "AuxFan2 duty", "AUX fan2 power", HistoryUnit::kPercent},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SeriesColumnName(c.series), c.column);
    EXPECT_EQ(SeriesCaption(c.series), c.caption);
    EXPECT_EQ(UnitOfSeries(c.series), c.unit) << c.column;
  }
}

}  // namespace

TEST(HistoryClockSteps, OnlyADifferenceBeyondTheToleranceIsAStep) {
  struct Case {
    std::int64_t wallBefore, bootBefore, wallNow, bootNow, step;
  } cases[] = {
      {10'000, 500, 13'000, 3'500, 0},             // both clocks moved alike
      {10'000, 500, 13'900, 3'500, 0},             // a time sync's slew within the tolerance
      {10'000, 500, 7'000, 3'500, -6'000},         // set back by 6 s
      {10'000, 500, 3'613'000, 3'500, 3'600'000},  // set forward by an hour
      {10'000, 500, 93'000, 83'500, 0},            // a suspend: the boot clock counts it too
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WallClockStep(c.wallBefore, c.bootBefore, c.wallNow, c.bootNow), c.step) << c.wallNow;
  }
}

// The wall clock set back by a minute between two 3-second ticks: the new
// samples carry the stepped wall time (as corvane-report's CSV rows do), the
// earlier ones move with the step, and the times still rise.
TEST_F(HistorySampleTest, AWallClockSetBackMovesThePastAndTheTimesKeepRising) {
  Bind(kSlotCpu, 1);
  HistoryRing& ring = MonitorHistory();
  ring.Clear();
  std::int64_t wall = 1'800'000'000'000;
  std::int64_t boot = 50'000;
  SetHistoryClock([&wall] { return wall; });
  SetHistoryBootClock([&boot] { return boot; });
  for (int tick = 0; tick < 3; ++tick) {
    RecordHistory(HistoryClockMs(), {}, 0);
    wall += 3000;
    boot += 3000;
  }
  wall -= 60'000;
  for (int tick = 0; tick < 2; ++tick) {
    RecordHistory(HistoryClockMs(), {}, 0);
    wall += 3000;
    boot += 3000;
  }
  const std::int64_t start = 1'800'000'000'000 - 60'000;
  EXPECT_EQ(Times(ring),
            (std::vector<std::int64_t>{start, start + 3000, start + 6000, start + 9000, start + 12000}));
  SetHistoryBootClock(nullptr);
  SetHistoryClock(nullptr);
  ring.Clear();
}
