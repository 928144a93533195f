// SPDX-License-Identifier: Apache-2.0
#include "display/labels.h"

#include "tests/display/display_fixture.h"

namespace {

class LabelsTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ChipEntry& chip = ChipList.Chips[0];
    chip.Temps = {0, -5, 37, 45, 0};
    chip.Volts = {0, 1.504f, 12.16f, 11.96f, -12.06f, -4.96f, 3.312f, 5.0f, 0, 0, 0};
    chip.Fans = {0, 2812, 0, 1500, 0, 0, 0, 0, 0};
    ChipList.FanDuty = {100, 75, 31, 100, 100, 100, 100, 100, 100};
  }
};

TEST_F(LabelsTest, TextsOfEveryRowKind) {
  Bind(kSlotCpu, 1);
  Bind(kSlotSys, 2);
  Bind(kSlotVCoreA, 1);
  Bind(kSlot12V, 2);
  Bind(kSlotVCoreB, 3);
  Bind(kSlotMinus12V, 4);
  Bind(kSlotMinus5V, 5);
  Bind(kSlotCpuFan, 1);
  Bind(kSlotSysFan, 3);
  Bind(kSlotAuxFan, 2);
  // CpuFan and AuxFan both follow the Cpu temperature, each with its own duty.
  Param.FanControl[0] = {kSourceCpu, 40, 1, 0};
  Param.FanControl[2] = {kSourceCpu, 40, 1, 1};
  DiskReadings disks;
  disks.count = 1;
  disks.temps[0] = 41;
  const LabelPass pass = RunLabelPass(disks);
  struct Expect {
    std::size_t slot;
    const char* text;
  };
  const Expect expected[] = {
      {kSlotCpu,
       "-5 \xB0"
       "C / 23 \xB0"
       "F"},
      {kSlotSys,
       "37 \xB0"
       "C / 99 \xB0"
       "F"},
      {kSlotHd0,
       "41 \xB0"
       "C / 106 \xB0"
       "F"},
      {kSlotVCoreA, "1.50 V"},
      {kSlot12V, "12.20 V"},
      {kSlotVCoreB, "12.00 V"},
      {kSlotMinus12V, "-12.10 V"},
      {kSlotMinus5V, "-4.96 V"},
      {kSlotCpuFan, "2812 RPM\r\nPower = 75%"},
      {kSlotSysFan, "1500 RPM"},
      {kSlotAuxFan, "0 RPM\r\nPower = 100%"},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.slot);
    EXPECT_TRUE(pass.rows[e.slot].present);
    EXPECT_EQ(pass.rows[e.slot].text, e.text);
  }
  EXPECT_FALSE(pass.rows[kSlotAux].present);
  EXPECT_FALSE(pass.rows[kSlotHd0 + 1].present);
}

TEST_F(LabelsTest, VoltagesUseTheLocaleSeparator) {
  Bind(kSlotVCoreA, 1);
  DecimalSeparator = ',';
  EXPECT_EQ(RunLabelPass({}).rows[kSlotVCoreA].text, "1,50 V");
}

TEST_F(LabelsTest, OutOfRangeRowsAndTheNewAlarmOfThePass) {
  Bind(kSlotCpu, 3);  // 45 against the default limits -10 .. 70
  Bind(kSlotSys, 2);  // 37; alarm switched on below with a maximum of 30
  Param.Slots[kSlotSys].AlarmOn = 1;
  Param.Slots[kSlotSys].AlarmMax = 30;
  AlarmsArmed = true;
  LabelPass pass = RunLabelPass({});
  EXPECT_FALSE(pass.rows[kSlotCpu].outOfRange);
  EXPECT_TRUE(pass.rows[kSlotSys].outOfRange);
  EXPECT_TRUE(pass.newAlarm);
  // Unchanged values raise nothing new but stay red; back in range turns black.
  pass = RunLabelPass({});
  EXPECT_TRUE(pass.rows[kSlotSys].outOfRange);
  EXPECT_FALSE(pass.newAlarm);
  ChipList.Chips[0].Temps[2] = 25;
  pass = RunLabelPass({});
  EXPECT_FALSE(pass.rows[kSlotSys].outOfRange);
  EXPECT_EQ(Param.Slots[kSlotSys].AlarmActive, 0);
  // A row with its alarm switched off is never red.
  Param.Slots[kSlotSys].AlarmOn = 0;
  ChipList.Chips[0].Temps[2] = 90;
  EXPECT_FALSE(RunLabelPass({}).rows[kSlotSys].outOfRange);
}

TEST_F(LabelsTest, BindingsOutsideTheChipListReadZero) {
  Param.Slots[kSlotCpu].Chip = 5;  // beyond Count
  Param.Slots[kSlotCpu].Sensor = 1;
  Bind(kSlotSys, 9);  // beyond the four temperatures
  Bind(kSlotVCoreA, 0);
  const LabelPass pass = RunLabelPass({});
  EXPECT_EQ(pass.rows[kSlotCpu].text,
            "0 \xB0"
            "C / 32 \xB0"
            "F");
  EXPECT_EQ(pass.rows[kSlotSys].text,
            "0 \xB0"
            "C / 32 \xB0"
            "F");
  EXPECT_EQ(pass.rows[kSlotVCoreA].text, "0.00 V");
}

}  // namespace
