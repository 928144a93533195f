// SPDX-License-Identifier: Apache-2.0
#include "settings/defaults.h"

#include "platform/system.h"
#include "settings/chiplist.h"
#include "settings/param.h"

int MainWindowWidth = 0;

namespace {

struct SlotDefault {
  std::uint8_t AlarmOn;
  std::int32_t AlarmMin;
  std::int32_t AlarmMax;
};

// AlarmOn, AlarmMin, AlarmMax per slot; every slot is shown and uncorrected.
constexpr SlotDefault kSlotDefaults[kSlotCount] = {
    {1, -10, 70},    {0, -10, 50},    {0, -10, 50},                                    // Cpu, Sys, Aux
    {1, -10, 60},    {1, -10, 60},    {1, -10, 60},    {1, -10, 60},                   // HD0..HD3
    {1, -10, 60},    {1, -10, 60},    {1, -10, 60},    {1, -10, 60},                   // HD4..HD7
    {0, 1, 3},       {0, 1, 3},       {0, 2, 3},       {0, 3, 4},     {0, 4, 6},       // VCoreA..+5V
    {0, 11, 14},     {0, -7, -4},     {0, -15, -9},    {0, 4, 6},     {0, 2, 4},       // +12V..+VBAT
    {0, 1000, 10000}, {0, 1000, 10000}, {0, 1000, 10000},                              // CpuFan..AuxFan
    {0, 1000, 10000}, {0, 1000, 10000}, {0, 1000, 10000},                              // CpuFan2..AuxFan2
};

struct FanControlDefault {
  std::uint8_t Source;
  std::int32_t Nominal;
};

constexpr FanControlDefault kFanControlDefaults[kFanControlCount] = {
    {kSourceCpu, 40}, {kSourceSys, 36}, {kSourceAux, 34},
    {kSourceCpu, 40}, {kSourceSys, 36}, {kSourceAux, 34},
};

// Steps 5, 7, 9 and 10 of the defaults: the part that "Reset to default" shares.
void SetGeneralDefaults() {
  Param.StartMinimized = 0;
  Param.WindowMode = 2;
  Param.DisplayMode = 0;
  Param.Alpha = 0;
  Param.SensorInterval = 5;
  Param.DiskInterval = 120;
}

void SetTrayDefaults() {
  Param.TraySource = kSourceCpu;
  Param.Fahrenheit = 0;
}

void SetSlotTables() {
  for (std::size_t i = 0; i < kSlotCount; ++i) {
    SensorSlot& s = Param.Slots[i];
    // Disk slots are bound to their own disk; the others stay as they are here
    // (SetDefaults unbinds them before, ResetDefaults keeps the bindings).
    if (KindOfSlot(i) == SlotKind::kDisk) s.Chip = static_cast<std::uint8_t>(i - kSlotHd0);
    s.AlarmOn = kSlotDefaults[i].AlarmOn;
    s.AlarmMin = kSlotDefaults[i].AlarmMin;
    s.AlarmMax = kSlotDefaults[i].AlarmMax;
    s.Shown = 1;
    s.Correction = 0;
  }
  for (std::size_t n = 0; n < kFanControlCount; ++n) {
    Param.FanControl[n].Source = kFanControlDefaults[n].Source;
    Param.FanControl[n].Nominal = kFanControlDefaults[n].Nominal;
    Param.FanControl[n].Enabled = 0;
  }
}

constexpr std::uint32_t kDefaultTrayColor = 0x00FF0000;  // blue, as 0x00BBGGRR

}  // namespace

void SetDefaults() {
  MainWindowWidth = 170;
  const platform::ScreenSize screen = platform::GetScreenSize();
  for (std::size_t i = 1; i <= kMaxFans; ++i) ChipList.FanDuty[i] = 100;
  Param.ShowServiceNotice = 1;
  Param.ShowFanWarning = 1;
  SetGeneralDefaults();
  Param.WindowLeft = screen.width - MainWindowWidth - 40;
  Param.WindowTop = screen.height - 500;
  SetTrayDefaults();
  for (std::size_t i = 0; i < kSlotCount; ++i) {
    if (KindOfSlot(i) != SlotKind::kDisk) Param.Slots[i].Chip = kNotBound;
  }
  SetSlotTables();
  Param.TrayColor = kDefaultTrayColor;
}

void ResetDefaults() {
  SetGeneralDefaults();
  SetTrayDefaults();
  SetSlotTables();
  Param.TrayColor = kDefaultTrayColor;
}

void ClearAlarmLatches() {
  for (SensorSlot& s : Param.Slots) s.AlarmActive = 0;
}
