// SPDX-License-Identifier: Apache-2.0
#include "display/alarms.h"

#include <string>
#include <vector>

#include "tests/display/display_fixture.h"

namespace {

class AlarmTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    AlarmsArmed = true;
  }
};

// One pass of a value through CheckAlarm; "close" stands for the Close button,
// which leaves the latches alone.
struct Step {
  double value;
  bool outOfRange;
  bool raises;
  bool close = false;
};

struct Sequence {
  const char* name;
  std::int32_t min, max;
  bool voltage;
  std::vector<Step> steps;
};

TEST_F(AlarmTest, LatchingSequences) {
  const Sequence sequences[] = {
      {"band 20..50 is open at both ends",
       20,
       50,
       false,
       {{21, false, false}, {49, false, false}, {50, true, true}, {35, false, false}, {20, true, true}}},
      {"raised again only when the value rises",
       20,
       50,
       false,
       {{55, true, true}, {56, true, true}, {56, true, false}, {55, true, false}, {54, true, false}}},
      {"closing keeps the latch: 60, 59, 60 raises at the second 60",
       20,
       50,
       false,
       {{60, true, true}, {60, true, false, true}, {60, true, false}, {59, true, false}, {60, true, true}}},
      {"a return into the band and a new departure raise again",
       20,
       50,
       false,
       {{60, true, true}, {60, true, false, true}, {40, false, false}, {51, true, true}}},
      {"fan below its minimum, rising", 1000, 10000, false, {{900, true, true}, {950, true, true}}},
      {"min >= max: every value is out",
       50,
       50,
       false,
       {{10, true, true}, {10, true, false}, {11, true, true}, {5, true, false}, {70, true, true}}},
      {"voltage compares the unrounded float", 11, 12, true, {{11.99, false, false}, {12.0, true, true}}},
  };
  for (const Sequence& seq : sequences) {
    SCOPED_TRACE(seq.name);
    SensorSlot slot{};
    slot.Chip = 0;
    slot.Shown = 1;
    slot.AlarmOn = 1;
    slot.AlarmMin = seq.min;
    slot.AlarmMax = seq.max;
    AlarmShown = false;
    int n = 0;
    for (const Step& step : seq.steps) {
      SCOPED_TRACE(testing::Message() << "step " << n++ << " value " << step.value);
      if (step.close) AlarmShown = false;  // the Close button
      NewAlarm = false;
      const bool out = seq.voltage ? CheckAlarm(slot, static_cast<float>(step.value))
                                   : CheckAlarm(slot, static_cast<std::int32_t>(step.value));
      EXPECT_EQ(out, step.outOfRange);
      EXPECT_EQ(NewAlarm, step.raises);
      EXPECT_EQ(slot.AlarmActive, step.outOfRange ? 1 : 0);
      if (step.outOfRange) {
        EXPECT_EQ(slot.AlarmValue, static_cast<float>(step.value));
      }
    }
  }
}

TEST_F(AlarmTest, NothingIsRaisedBeforeTheAlarmWindowExists) {
  SensorSlot slot{};
  slot.Shown = slot.AlarmOn = 1;
  slot.AlarmMin = 20;
  slot.AlarmMax = 50;
  AlarmsArmed = false;
  EXPECT_TRUE(CheckAlarm(slot, 70));  // still coloured red
  EXPECT_FALSE(NewAlarm);
  EXPECT_EQ(slot.AlarmActive, 0);
  AlarmsArmed = true;
  EXPECT_TRUE(CheckAlarm(slot, 70));  // the next pass raises it
  EXPECT_TRUE(NewAlarm);
}

TEST_F(AlarmTest, SwitchedOffOrHiddenSlotsNeverRaiseAndDropTheirLatch) {
  for (int variant = 0; variant < 2; ++variant) {
    SensorSlot slot{};
    slot.Shown = variant == 0 ? 0 : 1;
    slot.AlarmOn = variant == 0 ? 1 : 0;
    slot.AlarmMin = 20;
    slot.AlarmMax = 50;
    slot.AlarmActive = 1;
    NewAlarm = false;
    EXPECT_FALSE(CheckAlarm(slot, 99));
    EXPECT_FALSE(NewAlarm);
    EXPECT_EQ(slot.AlarmActive, 0);
  }
}

TEST_F(AlarmTest, ListLinesInTheirOrderAndWording) {
  auto latch = [](std::size_t slot, float value) {
    SensorSlot& s = Param.Slots[slot];
    s.Chip = 0;
    s.Shown = s.AlarmOn = s.AlarmActive = 1;
    s.AlarmValue = value;
  };
  latch(kSlotAuxFan2, 712);
  latch(kSlotMinus5V, -4.96f);
  latch(kSlotMinus12V, -12.06f);
  latch(kSlot12V, 12.16f);
  latch(kSlotHd0 + 1, 61);
  latch(kSlotCpu, 54.2f);  // rounded up
  latch(kSlotSys, 80);
  Param.Slots[kSlotSys].AlarmOn = 0;  // switched off: no line
  latch(kSlotAux, 80);
  Param.Slots[kSlotAux].Chip = kNotBound;  // unbound: no line
  const std::vector<std::string> expected = {
      "CPU temperature is 55 \xB0"
      "C / 131 \xB0"
      "F",
      "HD1 temperature is 61 \xB0"
      "C / 142 \xB0"
      "F",
      "+12V voltage is 12.20 V",
      "-12V voltage is -12.10 V",
      "-5V voltage is -4.96 V",
      "Aux fan2 is 712 RPM",
  };
  EXPECT_EQ(AlarmListLines(), expected);
  DecimalSeparator = ',';
  EXPECT_EQ(AlarmLineText(kSlot12V), "+12V voltage is 12,20 V");
}

TEST_F(AlarmTest, WindowGeometryForOneLine) {
  const AlarmWindowGeometry g = ComputeAlarmGeometry(1, 1024, 768);
  EXPECT_EQ(g.panelHeight, 78);
  EXPECT_EQ(g.buttonTop, 52);
  EXPECT_EQ(g.height, 104);
  EXPECT_EQ(g.top, 768 - 160);
  EXPECT_EQ(g.left, 1024 - 216);
  const AlarmWindowGeometry three = ComputeAlarmGeometry(3, 1920, 1080);
  EXPECT_EQ(three.height, 136);
  EXPECT_EQ(three.top, 1080 - 136 - 56);
}

}  // namespace
