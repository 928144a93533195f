// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/param.h"

// The alarm rule and the contents and geometry of the alarm window, without
// the window itself.

// The alarm window exists, so alarms may be raised (set when it is created).
extern bool AlarmsArmed;
// An alarm was raised during the current label pass.
extern bool NewAlarm;
// The alarm window is up.
extern bool AlarmShown;

// Checks one row's value against its slot's limits and latches the alarm:
// a departure from the open band (AlarmMin, AlarmMax) raises NewAlarm, and so
// does every later pass whose value is higher than the last one while it stays
// out. Returns whether the row is to be shown out of range.
bool CheckAlarm(SensorSlot& slot, std::int32_t value);
bool CheckAlarm(SensorSlot& slot, float value);

// The text of one alarm line for a slot (Windows-1252).
std::string AlarmLineText(std::size_t slot);

// The lines FillAlarmList shows: every bound, shown slot with its alarm on and
// latched, temperatures, disks, voltages (-12V before -5V), then fans.
std::vector<std::string> AlarmListLines();

inline constexpr int kAlarmLabelCount = 32;
inline constexpr int kAlarmWindowWidth = 200;
inline constexpr int kAlarmLineLeft = 12;
inline constexpr int kAlarmFirstLineTop = 32;
inline constexpr int kAlarmLineHeight = 16;

struct AlarmWindowGeometry {
  int panelHeight = 0;
  int buttonTop = 0;
  int height = 0;
  int left = 0;
  int top = 0;
};

// Sizes and place of the alarm window for a number of lines, in the lower
// right corner of a screen of the given size.
AlarmWindowGeometry ComputeAlarmGeometry(int lineCount, int screenWidth, int screenHeight);
