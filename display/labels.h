// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/param.h"
#include "smartcmd/sysdata.h"

// The value texts of the main window's rows and their alarm colouring, as
// UpdateSensorLabels computes them; the window writes the result into its labels.

// What the display needs of the disk list: how many disks were found, the
// temperature at each position (kNoDiskTemperature for a disk that gave none:
// its row shows "n/a" and raises no alarm), and which positions the last read
// did not renew (bit k for position k: the disk did not answer, so the row
// keeps its old value while the history records a gap).
struct DiskReadings {
  int count = 0;
  std::array<std::int32_t, kMaxDisks> temps{};
  std::uint8_t stale = 0;
};

// The readings of a disk list (at most kMaxDisks of them) with the stale bits.
DiskReadings DiskReadingsOf(const SysData& list, std::uint8_t stale);

// The decimal separator of the user's locale, for the voltage texts; the window
// sets it at start.
extern char DecimalSeparator;

// The text of a row whose sensor gave no value this cycle (a kernel input
// whose read failed or that reported an error).
extern const char* const kNoReadingText;

// The value a row shows, read from ChipList by the slot's binding; a binding
// that names no listed chip or sensor reads 0 and touches nothing.
std::int32_t SlotTemp(std::size_t slot);
std::int32_t SlotFan(std::size_t slot);
float SlotVolt(std::size_t slot);

struct RowText {
  bool present = false;     // the row exists; an absent row is left as it was
  std::string text;         // Windows-1252, lines separated by CR LF
  bool outOfRange = false;  // red bold
};

struct LabelPass {
  std::array<RowText, kSlotCount> rows{};  // by slot
  bool newAlarm = false;                   // ShowAlarm is due
};

// One pass of UpdateSensorLabels over the existing rows: clears NewAlarm,
// runs CheckAlarm on each row's value (latching alarms in Param), writes the
// texts, and reports whether a new alarm was raised.
LabelPass RunLabelPass(const DiskReadings& disks);

// The text of one row; for a fan with a power line both lines.
std::string RowValueText(std::size_t slot, const DiskReadings& disks);
