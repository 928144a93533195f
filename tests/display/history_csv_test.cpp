// SPDX-License-Identifier: Apache-2.0
#include "display/history_csv.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "tests/display/display_fixture.h"
#include "tests/support/csv_table.h"

namespace {

constexpr float kGap = std::numeric_limits<float>::quiet_NaN();

TEST(HistoryCsv, IsoUtcTimes) {
  struct Case {
    std::int64_t ms;
    const char* text;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {1'797'328'805'123, "2026-12-15T10:00:05.123Z"},
      {951'782'400'000, "2000-02-29T00:00:00.000Z"},  // a leap day
      {-1, "1969-12-31T23:59:59.999Z"},               // before 1970: the previous second
  };
  for (const Case& c : cases) EXPECT_EQ(IsoUtcTime(c.ms), c.text) << c.ms;
}

TEST(HistoryCsv, Cells) {
  EXPECT_EQ(CsvCell(kSlotCpu, -5.0f), "-5");
  EXPECT_EQ(CsvCell(kSlotCpuFan, 2812.0f), "2812");
  EXPECT_EQ(CsvCell(DutySeries(0), 75.0f), "75");
  EXPECT_EQ(CsvCell(kSlot12V, 12.16f), "12.16");
  EXPECT_EQ(CsvCell(kSlotVCoreA, 1.504f), "1.504");
  EXPECT_EQ(CsvCell(kSlotCpu, kGap), "");
  EXPECT_EQ(CsvCell(kSlot12V, kGap), "");
}

// What the ring holds comes back unchanged through a CSV reader that is not
// ours: the header, one line per sample, the times, each value exactly, and
// empty cells where the ring has gaps.
TEST(HistoryCsv, RoundTripThroughACsvReader) {
  const std::size_t columns[] = {kSlotCpu, kSlotHd0, kSlotCpuFan, DutySeries(0), kSlot12V, kSlotMinus5V};
  HistoryRing ring(3, kHistorySeriesCount);
  const std::int64_t t0 = 1'797'328'800'000;
  const float volts[] = {12.16f, 11.904f, 12.0f, 12.1f};
  for (int i = 0; i < 4; ++i) {  // four samples in a ring of three: the first is gone
    HistorySample s;
    s.fill(kGap);
    s[kSlotCpu] = static_cast<float>(40 + i);
    if (i != 2) s[kSlotHd0] = -2.0f;  // a gap in the middle
    s[kSlotCpuFan] = i == 3 ? kGap : 0.0f;
    s[DutySeries(0)] = 100.0f;
    s[kSlot12V] = volts[i];
    s[kSlotMinus5V] = -4.96f;
    ring.Append(t0 + i * 5000, s);
  }
  const CsvTable table = ReadCsv(HistoryCsv(ring, columns));
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0],
            (std::vector<std::string>{"time", "Cpu", "HD0", "CpuFan", "CpuFan duty", "+12V", "-5V"}));
  for (std::size_t row = 1; row < table.size(); ++row) {
    const std::size_t i = row - 1;
    ASSERT_EQ(table[row].size(), 7u);
    EXPECT_EQ(table[row][0], IsoUtcTime(ring.Time(i)));
    for (std::size_t c = 0; c < std::size(columns); ++c) {
      const std::string& cell = table[row][c + 1];
      const float kept = ring.Value(columns[c], i);
      if (std::isnan(kept)) {
        EXPECT_EQ(cell, "") << "row " << row << " column " << c;
      } else {
        EXPECT_EQ(std::strtof(cell.c_str(), nullptr), kept) << "row " << row << " column " << c;
      }
    }
  }
  EXPECT_EQ(table[1][0], "2026-12-15T10:00:05.000Z");
  EXPECT_EQ(table[2][2], "") << "the HD0 gap";
  EXPECT_EQ(table[3][3], "") << "the CpuFan gap";
  EXPECT_EQ(table[1][3], "0") << "a stopped fan";
  EXPECT_EQ(table[1][5], "11.904");
}

TEST(HistoryCsv, ColumnOrderFollowsTheRows) {
  const std::size_t wanted[] = {kSlot12V, DutySeries(1), kSlotHd0, kSlotSysFan, kSlotCpu, kSlot12V, 999};
  EXPECT_EQ(InColumnOrder(wanted),
            (std::vector<std::size_t>{kSlotCpu, kSlotHd0, kSlotSysFan, DutySeries(1), kSlot12V}));
}

class ShownSeriesTest : public DisplayTest {};

TEST_F(ShownSeriesTest, TheRowsOfTheWindowAndTheDutiesOfControlledFans) {
  Bind(kSlotCpu, 1);
  Bind(kSlotVCoreA, 1);
  Bind(kSlotCpuFan, 1);
  Bind(kSlotSysFan, 2);
  Param.FanControl[1] = {kSourceCpu, 40, 1, 0};  // SysFan follows the Cpu temperature
  Param.Slots[kSlotHd0].Shown = 1;
  Param.Slots[kSlotHd0 + 1].Shown = 1;
  EXPECT_EQ(ShownSeries(1), (std::vector<std::size_t>{kSlotCpu, kSlotHd0, kSlotCpuFan, kSlotSysFan,
                                                      DutySeries(1), kSlotVCoreA}));
}

TEST_F(ShownSeriesTest, WritingAFileReportsWhyItFailed) {
  const std::string path = root_.File("history.csv");
  std::string error;
  WriteFileBytes(path, {'o', 'l', 'd', ' ', 't', 'e', 'x', 't'});
  ASSERT_TRUE(WriteTextFile(path, "time,Cpu\n", error)) << error;
  EXPECT_EQ(ReadFileText(path), "time,Cpu\n");
  EXPECT_FALSE(WriteTextFile(root_.File("no/such/folder/history.csv"), "x", error));
  EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
