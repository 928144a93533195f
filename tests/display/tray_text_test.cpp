// SPDX-License-Identifier: Apache-2.0
#include "display/tray_text.h"

#include "display/layout.h"
#include "display/no_sensor.h"

#include "tests/display/display_fixture.h"

namespace {

class TrayTextTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ChipList.Chips[0].Temps = {0, 37, 38, -5, 0};
  }
};

TEST_F(TrayTextTest, WithNothingFoundTheTooltipSaysWhatToDo) {
  struct Case {
    const char* what;
    std::size_t bound;  // a slot bound to the chip, or kSlotCount
    int disks;
    const char* tooltip;
  };
  const Case cases[] = {
      {"no chip, no disk", kSlotCount, 0, kNoSensorTrayLine},
      {"a disk", kSlotCount, 1, ""},
      {"a fan, no temperature", kSlotCpuFan, 0, ""},
      {"a hidden temperature", kSlotSys, 0,
       "SYS: 38 \xB0"
       "C / 101 \xB0"
       "F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (SensorSlot& s : Param.Slots) s.Chip = kNotBound;
    if (c.bound != kSlotCount) Bind(c.bound, 2);
    Param.Slots[kSlotSys].Shown = 0;
    const TrayPlan plan = ComputeTrayPlan(true, NoSensorFound(c.disks));
    EXPECT_EQ(plan.tooltip, c.tooltip);
    EXPECT_TRUE(plan.appIcon);
  }
}

TEST_F(TrayTextTest, TooltipSeparators) {
  Bind(kSlotCpu, 1);
  Bind(kSlotSys, 2);
  Bind(kSlotAux, 3);
  Param.Slots[kSlotAux].Shown = 0;  // the tooltip does not look at Shown
  EXPECT_EQ(ComputeTrayPlan(true, false).tooltip,
            "CPU: 37 \xB0"
            "C / 99 \xB0"
            "F\r\nSYS: 38 \xB0"
            "C / 101 \xB0"
            "F\r\nAUX: -5 \xB0"
            "C / 23 \xB0"
            "F");
  EXPECT_EQ(ComputeTrayPlan(false, false).tooltip,
            "CPU: 37 \xB0"
            "C / 99 \xB0"
            "F   SYS: 38 \xB0"
            "C / 101 \xB0"
            "F   AUX: -5 \xB0"
            "C / 23 \xB0"
            "F   ");
}

TEST_F(TrayTextTest, PictureFollowsTheSourceAndUnit) {
  struct Case {
    std::uint8_t source;
    bool cpuBound, sysBound;
    std::uint8_t fahrenheit;
    bool appIcon;
    const char* text;
    int size, x, y;
  };
  const Case cases[] = {
      {kSourceCpu, true, false, 0, false, "37", 8, 2, 0},
      {kSourceSys, false, true, 0, false, "38", 8, 2, 0},   // Sys drawn although Cpu is unbound
      {kSourceSys, true, false, 0, true, "", 0, 0, 0},      // Sys unbound: the application's icon
      {15, true, true, 0, true, "", 0, 0, 0},               // no such source
      {kSourceCpu, true, false, 1, false, "99", 7, 3, 2},   // ceiling of 98.6
      {kSourceSys, false, true, 1, false, "101", 7, 1, 2},  // ceiling of 100.4, three digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.source) << " F" << int(c.fahrenheit));
    Param.TraySource = c.source;
    Param.Fahrenheit = c.fahrenheit;
    Param.Slots[kSlotCpu].Chip = c.cpuBound ? 0 : kNotBound;
    Param.Slots[kSlotCpu].Sensor = 1;
    Param.Slots[kSlotSys].Chip = c.sysBound ? 0 : kNotBound;
    Param.Slots[kSlotSys].Sensor = 2;
    const TrayPlan plan = ComputeTrayPlan(true, false);
    EXPECT_EQ(plan.appIcon, c.appIcon);
    if (c.appIcon) continue;
    EXPECT_EQ(plan.text, c.text);
    EXPECT_EQ(plan.fontSize, c.size);
    EXPECT_EQ(plan.x, c.x);
    EXPECT_EQ(plan.y, c.y);
  }
}

}  // namespace
