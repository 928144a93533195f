// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include "display/alarms.h"
#include "display/labels.h"
#include "settings/chiplist.h"
#include "settings/defaults.h"
#include "settings/param.h"
#include "tests/support/temp_root.h"

// Defaults as on a first run (nothing bound), one chip listed, alarm flags
// down, the alarm window not yet created.
class DisplayTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    Param = {};
    ChipList = {};
    SetDefaults();
    ChipList.Count = 1;
    AlarmsArmed = NewAlarm = AlarmShown = false;
    DecimalSeparator = '.';
  }
  void TearDown() override {
    AlarmsArmed = NewAlarm = AlarmShown = false;
    DecimalSeparator = '.';
    TempRootTest::TearDown();
  }
  // Binds a slot to sensor `sensor` of chip 0.
  static void Bind(std::size_t slot, std::uint8_t sensor) {
    Param.Slots[slot].Chip = 0;
    Param.Slots[slot].Sensor = sensor;
  }
};
