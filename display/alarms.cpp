// SPDX-License-Identifier: Apache-2.0
#include "display/alarms.h"

#include <cmath>

#include "display/labels.h"
#include "display/value_text.h"

bool AlarmsArmed = false;
bool NewAlarm = false;
bool AlarmShown = false;

namespace {

// Both kinds of value compare exactly as doubles: every int32 and every float
// is representable there.
bool CheckAlarmValue(SensorSlot& slot, double value) {
  if (!IsOutOfRange(slot, value)) {
    slot.AlarmActive = 0;
    return false;
  }
  if (AlarmsArmed && (slot.AlarmActive == 0 || value > static_cast<double>(slot.AlarmValue))) {
    NewAlarm = true;
    slot.AlarmActive = 1;
  }
  slot.AlarmValue = static_cast<float>(value);
  return true;
}

struct AlarmLineName {
  std::size_t slot;
  const char* name;
};

// Line names by slot, in list order.
constexpr AlarmLineName kLineNames[kSlotCount] = {
    {kSlotCpu, "CPU"},          {kSlotSys, "SYS"},          {kSlotAux, "AUX"},
    {kSlotHd0, "HD0"},          {kSlotHd0 + 1, "HD1"},      {kSlotHd0 + 2, "HD2"},
    {kSlotHd0 + 3, "HD3"},      {kSlotHd0 + 4, "HD4"},      {kSlotHd0 + 5, "HD5"},
    {kSlotHd0 + 6, "HD6"},      {kSlotHd0 + 7, "HD7"},      {kSlotVCoreA, "VCoreA"},
    {kSlotVCoreB, "VCoreB"},    {kSlot2V5, "+2.5V"},        {kSlot3V3, "+3.3V"},
    {kSlot5V, "+5V"},           {kSlot12V, "+12V"},         {kSlotMinus12V, "-12V"},
    {kSlotMinus5V, "-5V"},      {kSlot5VSB, "+5VSB"},       {kSlotVBat, "+VBAT"},
    {kSlotCpuFan, "CPU fan"},   {kSlotSysFan, "SYS fan"},   {kSlotAuxFan, "AUX fan"},
    {kSlotCpuFan2, "CPU fan2"}, {kSlotSysFan2, "SYS fan2"}, {kSlotAuxFan2, "Aux fan2"},
};

const char* LineName(std::size_t slot) {
  for (const AlarmLineName& n : kLineNames) {
    if (n.slot == slot) return n.name;
  }
  return "";
}

// AlarmValue rounded up, as a whole number in range of int32.
std::int32_t AlarmValueCeil(float value) {
  const double c = std::ceil(static_cast<double>(value));
  if (!(c >= -2147483648.0)) return INT32_MIN;
  if (c > 2147483647.0) return INT32_MAX;
  return static_cast<std::int32_t>(c);
}

}  // namespace


bool CheckAlarm(SensorSlot& slot, std::int32_t value) {
  return CheckAlarmValue(slot, value);
}
bool CheckAlarm(SensorSlot& slot, float value) {
  return CheckAlarmValue(slot, value);
}

std::string AlarmLineText(std::size_t slot) {
  if (slot >= kSlotCount) return {};
  const float value = Param.Slots[slot].AlarmValue;
  std::string line = LineName(slot);
  switch (KindOfSlot(slot)) {
    case SlotKind::kTemp:
    case SlotKind::kDisk:
      return line + " temperature is " + GetFahrString(AlarmValueCeil(value));
    case SlotKind::kVolt:
      return line + " voltage is " + VoltNumberText(value, DecimalSeparator) + " V";
    case SlotKind::kFan:
      return line + " is " + std::to_string(AlarmValueCeil(value)) + " RPM";
  }
  return line;
}

std::vector<std::string> AlarmListLines() {
  std::vector<std::string> lines;
  for (const AlarmLineName& name : kLineNames) {
    const std::size_t slot = name.slot;
    const SensorSlot& s = Param.Slots[slot];
    if (s.Chip != kNotBound && s.Shown != 0 && s.AlarmOn != 0 && s.AlarmActive != 0) {
      lines.push_back(AlarmLineText(slot));
    }
  }
  return lines;
}

AlarmWindowGeometry ComputeAlarmGeometry(int lineCount, int screenWidth, int screenHeight) {
  AlarmWindowGeometry g;
  const int y = kAlarmFirstLineTop + kAlarmLineHeight * lineCount;
  g.panelHeight = y + 30;
  g.buttonTop = y + 4;
  g.height = g.panelHeight + 26;
  g.left = screenWidth - kAlarmWindowWidth - 16;
  g.top = screenHeight - g.height - 56;
  return g;
}
