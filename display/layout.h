// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>

#include "settings/param.h"

// The rows of the main window and where ArrangeSensors puts them, as a pure
// computation over Param and the number of disks found. The window applies
// the result to its controls; nothing here touches a widget.

inline constexpr int kPanelCount = 3;
inline constexpr int kPanelWidth = 155;
inline constexpr int kRowHeight = 16;
inline constexpr int kRowPictureLeft = 8;
inline constexpr int kRowNameLeft = 28;
inline constexpr int kRowValueLeft = 64;
inline constexpr int kVoltRowValueLeft = 78;

// Panel 0 holds temperatures and disks, panel 1 the fans, panel 2 the voltages.
inline constexpr int kTempPanel = 0;
inline constexpr int kFanPanel = 1;
inline constexpr int kVoltPanel = 2;

// The slots of each panel in the order their rows are stacked.
inline constexpr std::array<std::size_t, 11> kTempPanelSlots = {
    kSlotCpu,     kSlotSys,     kSlotAux,     kSlotHd0,     kSlotHd0 + 1, kSlotHd0 + 2,
    kSlotHd0 + 3, kSlotHd0 + 4, kSlotHd0 + 5, kSlotHd0 + 6, kSlotHd0 + 7};
inline constexpr std::array<std::size_t, 6> kFanPanelSlots = {kSlotCpuFan,  kSlotSysFan,  kSlotAuxFan,
                                                              kSlotCpuFan2, kSlotSysFan2, kSlotAuxFan2};
inline constexpr std::array<std::size_t, 10> kVoltPanelSlots = {
    kSlotVCoreA, kSlotVCoreB,  kSlot2V5,      kSlot3V3,  kSlot5V,
    kSlot12V,    kSlotMinus5V, kSlotMinus12V, kSlot5VSB, kSlotVBat};

// Which panel a slot's row lives on.
int PanelOfSlot(std::size_t slot);

// Fan number 0..5 (CpuFan .. AuxFan2) of a fan slot.
inline constexpr std::size_t FanNumberOfSlot(std::size_t slot) {
  return slot - kFirstFanSlot;
}

// The temperature slot a FanControl source names (16 Cpu, 17 Sys, 18 Aux), or
// kSlotCount for any other value.
std::size_t SlotOfSource(std::uint8_t source);

// A row exists when its slot is bound and shown; a disk row when it is shown
// and that many disks were found.
bool RowExists(std::size_t slot, int diskCount);
// Nothing to show: no sensor slot is bound to a chip and no disk was found.
// The window then shows kNoSensorText where the rows would be. (Rows the user
// hid by their "show" boxes do not count: sensors were found.)
bool NoSensorFound(int diskCount);

// A fan row carries a second line ("Power = ...") when its fan control is
// enabled and drives it from a bound, shown temperature, and its output took
// the duty (FanOutputDriven: a user without the right to write the pwm file
// gets no power line).
bool HasPowerLine(std::size_t fanSlot);

struct RowPlace {
  bool visible = false;
  int top = 0;        // of the picture, name and value label alike
  int valueLeft = 0;  // 64, or 78 for voltage rows
  bool powerLine = false;
};

struct PanelPlace {
  bool visible = false;
  int top = 0;  // left is always 0
  int height = 0;
};

struct SensorLayout {
  std::array<RowPlace, kSlotCount> rows{};  // by slot
  std::array<PanelPlace, kPanelCount> panels{};
  int windowHeight = 0;
};

// The geometry of ArrangeSensors: panels stacked from 3 pixels down, each
// 24 pixels of heading, 16 per line and 6 below, 3 pixels apart; the window
// 20 pixels taller than the panels need.
SensorLayout ComputeSensorLayout(int diskCount);
