// SPDX-License-Identifier: Apache-2.0
#include "display/layout.h"

#include "tests/display/display_fixture.h"

namespace {

class LayoutTest : public DisplayTest {};

TEST_F(LayoutTest, NothingBoundLeavesOnlyTheFrame) {
  const SensorLayout l = ComputeSensorLayout(0);
  EXPECT_EQ(l.windowHeight, 23);
  for (const PanelPlace& p : l.panels) EXPECT_FALSE(p.visible);
  for (const RowPlace& r : l.rows) EXPECT_FALSE(r.visible);
}

TEST_F(LayoutTest, ThreeTemperaturesAndTwoDisks) {
  Bind(kSlotCpu, 1);
  Bind(kSlotSys, 2);
  Bind(kSlotAux, 3);
  const SensorLayout l = ComputeSensorLayout(2);
  EXPECT_TRUE(l.panels[kTempPanel].visible);
  EXPECT_EQ(l.panels[kTempPanel].top, 3);
  EXPECT_EQ(l.panels[kTempPanel].height, 110);
  EXPECT_FALSE(l.panels[kFanPanel].visible);
  EXPECT_FALSE(l.panels[kVoltPanel].visible);
  EXPECT_EQ(l.windowHeight, 136);
  const int tops[] = {24, 40, 56, 72, 88};
  const std::size_t slots[] = {kSlotCpu, kSlotSys, kSlotAux, kSlotHd0, kSlotHd0 + 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(l.rows[slots[i]].visible);
    EXPECT_EQ(l.rows[slots[i]].top, tops[i]);
    EXPECT_EQ(l.rows[slots[i]].valueLeft, 64);
  }
  // HD2..HD7 are shown by default, but only two disks were found.
  EXPECT_FALSE(l.rows[kSlotHd0 + 2].visible);
}

TEST_F(LayoutTest, DiskRowsFollowTheFoundDisksNotTheBinding) {
  Param.Slots[kSlotHd0].Shown = 0;
  Param.Slots[kSlotHd0 + 1].Chip = kNotBound;  // the disk row ignores Chip
  Bind(kSlotCpu, 1);
  const SensorLayout l = ComputeSensorLayout(2);
  EXPECT_FALSE(l.rows[kSlotHd0].visible);
  EXPECT_TRUE(l.rows[kSlotHd0 + 1].visible);
  EXPECT_EQ(l.rows[kSlotHd0 + 1].top, 40);  // directly below the CPU row
  EXPECT_EQ(l.panels[kTempPanel].height, 24 + 32 + 6);
}

TEST_F(LayoutTest, FanPowerLineMakesTheRowTwoLinesHigh) {
  Bind(kSlotCpu, 1);
  Bind(kSlotSys, 2);
  Bind(kSlotCpuFan, 1);
  Bind(kSlotSysFan, 2);
  Param.FanControl[0] = {kSourceCpu, 40, 1, 0};  // CpuFan from the Cpu temperature
  Param.FanControl[1] = {kSourceSys, 36, 1, 1};  // SysFan from Sys, which is not shown
  Param.Slots[kSlotSys].Shown = 0;
  const SensorLayout l = ComputeSensorLayout(0);
  EXPECT_TRUE(l.rows[kSlotCpuFan].powerLine);
  EXPECT_FALSE(l.rows[kSlotSysFan].powerLine);
  EXPECT_EQ(l.rows[kSlotCpuFan].top, 24);
  EXPECT_EQ(l.rows[kSlotSysFan].top, 56);
  // Temperature panel: one row, 46 high, at 3; the fan panel 3 pixels below it.
  EXPECT_EQ(l.panels[kTempPanel].height, 46);
  EXPECT_EQ(l.panels[kFanPanel].top, 3 + 46 + 3);
  EXPECT_EQ(l.panels[kFanPanel].height, 24 + 16 * 3 + 6);
  EXPECT_EQ(l.windowHeight, 3 + 46 + 3 + 78 + 3 + 20);
}

TEST_F(LayoutTest, PowerLineNeedsEnabledControlAndAValidSource) {
  Bind(kSlotCpu, 1);
  Bind(kSlotCpuFan, 1);
  struct Case {
    std::uint8_t source, enabled;
    bool cpuBound;
    bool expected;
  };
  const Case cases[] = {
      {kSourceCpu, 1, true, true}, {kSourceCpu, 0, true, false},  {15, 1, true, false},
      {19, 1, true, false},        {kSourceCpu, 1, false, false}, {kSourceAux, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.source) << "/" << int(c.enabled) << "/" << c.cpuBound);
    Param.FanControl[0].Source = c.source;
    Param.FanControl[0].Enabled = c.enabled;
    Param.Slots[kSlotCpu].Chip = c.cpuBound ? 0 : kNotBound;
    EXPECT_EQ(HasPowerLine(kSlotCpuFan), c.expected);
  }
}

TEST_F(LayoutTest, HiddenPanelsTakeNoSpaceAndVoltagesSitFurtherRight) {
  Bind(kSlotAuxFan2, 3);
  Bind(kSlotVCoreA, 1);
  Bind(kSlotVBat, 10);
  const SensorLayout l = ComputeSensorLayout(0);
  EXPECT_FALSE(l.panels[kTempPanel].visible);
  EXPECT_EQ(l.panels[kFanPanel].top, 3);
  EXPECT_EQ(l.panels[kFanPanel].height, 46);
  EXPECT_EQ(l.panels[kVoltPanel].top, 52);
  EXPECT_EQ(l.panels[kVoltPanel].height, 62);
  EXPECT_EQ(l.rows[kSlotVCoreA].valueLeft, 78);
  EXPECT_EQ(l.rows[kSlotVBat].top, 40);
  EXPECT_EQ(l.rows[kSlotAuxFan2].valueLeft, 64);
  EXPECT_EQ(l.windowHeight, 52 + 62 + 3 + 20);
}

}  // namespace
