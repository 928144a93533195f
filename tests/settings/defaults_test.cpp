// SPDX-License-Identifier: Apache-2.0
#include "settings/defaults.h"

#include "tests/settings/settings_fixture.h"

namespace {

class DefaultsTest : public SettingsTest {};

struct SlotRow {
  std::size_t slot;
  std::uint8_t chip;
  std::uint8_t alarmOn;
  std::int32_t min;
  std::int32_t max;
};

TEST_F(DefaultsTest, FreshDefaultsMatchTheTables) {
  platform::SetScreenSizeProvider([] { return platform::ScreenSize{1280, 1024}; });
  SetDefaults();
  EXPECT_EQ(MainWindowWidth, 170);
  EXPECT_EQ(Param.WindowLeft, 1280 - 210);
  EXPECT_EQ(Param.WindowTop, 1024 - 500);
  EXPECT_EQ(Param.StartMinimized, 0);
  EXPECT_EQ(Param.WindowMode, 2);
  EXPECT_EQ(Param.DisplayMode, 0);
  EXPECT_EQ(Param.Alpha, 0);
  EXPECT_EQ(Param.SensorInterval, 5);
  EXPECT_EQ(Param.DiskInterval, 120);
  EXPECT_EQ(Param.TraySource, 16);
  EXPECT_EQ(Param.Fahrenheit, 0);
  EXPECT_EQ(Param.ShowServiceNotice, 1);
  EXPECT_EQ(Param.ShowFanWarning, 1);
  EXPECT_EQ(Param.TrayColor, 0x00FF0000u);
  for (std::size_t i = 1; i <= kMaxFans; ++i) EXPECT_EQ(ChipList.FanDuty[i], 100) << i;

  const SlotRow rows[] = {
      {kSlotCpu, 255, 1, -10, 70},     {kSlotSys, 255, 0, -10, 50},     {kSlotAux, 255, 0, -10, 50},
      {kSlotHd0, 0, 1, -10, 60},       {kSlotHd0 + 7, 7, 1, -10, 60},   {kSlotVCoreA, 255, 0, 1, 3},
      {kSlotVCoreB, 255, 0, 1, 3},     {kSlot2V5, 255, 0, 2, 3},        {kSlot3V3, 255, 0, 3, 4},
      {kSlot5V, 255, 0, 4, 6},         {kSlot12V, 255, 0, 11, 14},      {kSlotMinus5V, 255, 0, -7, -4},
      {kSlotMinus12V, 255, 0, -15, -9}, {kSlot5VSB, 255, 0, 4, 6},      {kSlotVBat, 255, 0, 2, 4},
      {kSlotCpuFan, 255, 0, 1000, 10000}, {kSlotAuxFan2, 255, 0, 1000, 10000},
  };
  for (const SlotRow& r : rows) {
    SCOPED_TRACE(kSlotNames[r.slot]);
    const SensorSlot& s = Param.Slots[r.slot];
    EXPECT_EQ(s.Chip, r.chip);
    EXPECT_EQ(s.AlarmOn, r.alarmOn);
    EXPECT_EQ(s.AlarmMin, r.min);
    EXPECT_EQ(s.AlarmMax, r.max);
    EXPECT_EQ(s.Shown, 1);
    EXPECT_EQ(s.Correction, 0.0f);
  }
  const std::pair<std::uint8_t, std::int32_t> fans[] = {{16, 40}, {17, 36}, {18, 34},
                                                         {16, 40}, {17, 36}, {18, 34}};
  for (std::size_t n = 0; n < kFanControlCount; ++n) {
    EXPECT_EQ(Param.FanControl[n].Source, fans[n].first) << n;
    EXPECT_EQ(Param.FanControl[n].Nominal, fans[n].second) << n;
    EXPECT_EQ(Param.FanControl[n].Enabled, 0) << n;
  }
}

TEST_F(DefaultsTest, DefaultsLeaveRunTimeFieldsAlone) {
  Param.Slots[kSlotCpu].Sensor = 2;
  Param.Slots[kSlotCpu].AlarmActive = 1;
  Param.Slots[kSlotCpu].AlarmValue = 80.0f;
  Param.FanControl[0].PwmOutput = 1;
  SetDefaults();
  EXPECT_EQ(Param.Slots[kSlotCpu].Sensor, 2);
  EXPECT_EQ(Param.Slots[kSlotCpu].AlarmActive, 1);
  EXPECT_EQ(Param.Slots[kSlotCpu].AlarmValue, 80.0f);
  EXPECT_EQ(Param.FanControl[0].PwmOutput, 1);
}

TEST_F(DefaultsTest, ResetKeepsPositionNoticesAndSensorBindingsButRebindsDisks) {
  SetDefaults();
  Param.WindowLeft = 7;
  Param.WindowTop = 9;
  Param.ShowServiceNotice = 0;
  Param.ShowFanWarning = 0;
  Param.Slots[kSlotCpu].Chip = 1;
  Param.Slots[kSlotCpu].Sensor = 2;
  Param.Slots[kSlot12V].Chip = 0;
  Param.Slots[kSlotCpuFan].Chip = 0;
  Param.Slots[kSlotHd0].Chip = 5;
  Param.Slots[kSlotCpu].AlarmMax = 99;
  Param.Slots[kSlot12V].Correction = 0.3f;
  Param.WindowMode = 0;
  Param.SensorInterval = 60;
  Param.TrayColor = 0x123456;
  Param.Fahrenheit = 1;
  Param.FanControl[2].Nominal = 60;
  Param.FanControl[2].Enabled = 1;
  ChipList.FanDuty[1] = 40;
  MainWindowWidth = 300;

  ResetDefaults();
  EXPECT_EQ(Param.WindowLeft, 7);
  EXPECT_EQ(Param.WindowTop, 9);
  EXPECT_EQ(Param.ShowServiceNotice, 0);
  EXPECT_EQ(Param.ShowFanWarning, 0);
  EXPECT_EQ(Param.Slots[kSlotCpu].Chip, 1);
  EXPECT_EQ(Param.Slots[kSlotCpu].Sensor, 2);
  EXPECT_EQ(Param.Slots[kSlot12V].Chip, 0);
  EXPECT_EQ(Param.Slots[kSlotCpuFan].Chip, 0);
  EXPECT_EQ(ChipList.FanDuty[1], 40);
  EXPECT_EQ(MainWindowWidth, 300);

  EXPECT_EQ(Param.Slots[kSlotHd0].Chip, 0);
  EXPECT_EQ(Param.Slots[kSlotCpu].AlarmMax, 70);
  EXPECT_EQ(Param.Slots[kSlot12V].Correction, 0.0f);
  EXPECT_EQ(Param.WindowMode, 2);
  EXPECT_EQ(Param.SensorInterval, 5);
  EXPECT_EQ(Param.TrayColor, 0x00FF0000u);
  EXPECT_EQ(Param.Fahrenheit, 0);
  EXPECT_EQ(Param.FanControl[2].Nominal, 34);
  EXPECT_EQ(Param.FanControl[2].Enabled, 0);
}

TEST_F(DefaultsTest, ClearAlarmLatchesTouchesOnlyTheLatch) {
  for (SensorSlot& s : Param.Slots) {
    s.AlarmActive = 1;
    s.AlarmValue = 3.0f;
  }
  ClearAlarmLatches();
  for (const SensorSlot& s : Param.Slots) {
    EXPECT_EQ(s.AlarmActive, 0);
    EXPECT_EQ(s.AlarmValue, 3.0f);
  }
}

}  // namespace
