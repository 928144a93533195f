// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "options/options_tree.h"
#include "settings/param.h"

// The sensor page's arithmetic and texts, without the toolkit. Every text is
// Windows-1252 (the degree sign is 0xB0).

// Alarm limits: fan pages step by 100 RPM and never go below 0; other pages
// step by 1 without bounds (a value at the end of the 32-bit range stays there).
std::int32_t LimitUp(PageKind kind, std::int32_t value);
std::int32_t LimitDown(PageKind kind, std::int32_t value);

// The correction step, added in extended precision to the stored float and
// stored back as a float: 0.1 V on voltage pages, 1 degree otherwise.
float CorrectionUp(PageKind kind, float value);
float CorrectionDown(PageKind kind, float value);

// Nominal temperature of fan control: up by 1 to at most 60, 50 or 45 for the
// Cpu, Sys or Aux source; down by 1 to at least 10.
std::int32_t NominalUp(std::uint8_t source, std::int32_t value);
std::int32_t NominalDown(std::int32_t value);

// The texts of Edit3/Edit4 (a limit), Edit5 (the correction) and a sensor list entry.
std::string LimitText(PageKind kind, std::int32_t value);
std::string CorrectionText(PageKind kind, float value, char decimalSeparator);
std::string SensorEntryText(PageKind kind, int number, double value, char decimalSeparator);

// Caption of GroupBox3 ("Temperatures (Cpu)") and of GroupBox4 ("Hard Disk" or
// "Sensor (W83627HF Sensor 2)"); a chip index that names no listed chip gives
// an empty chip name.
std::string SensorPageCaption(PageKind kind, const std::string& nodeText);
std::string SensorGroupCaption(PageKind kind, std::uint8_t chip, std::uint8_t sensor);

// The chips offered for a page kind: every listed chip with a sensor of that
// kind, in list order, each standing for its own list index.
struct ChipChoices {
  std::vector<std::size_t> chips;  // ChipList indexes
  std::vector<std::string> names;
  std::optional<int> selected;  // the position of the slot's chip, if offered
};
ChipChoices ChipChoicesFor(PageKind kind, std::uint8_t chip);

// The sensors of a kind on a chip with their current values, and the entry
// Sensor - 1 selected when the chip has that many. A chip index that names no
// listed chip has no sensors.
struct SensorChoices {
  std::vector<std::string> entries;
  std::optional<int> selected;
};
SensorChoices SensorChoicesFor(PageKind kind, std::uint8_t chip, std::uint8_t sensor, char decimalSeparator);

// The fan speed control group is shown only in fan-control mode, for a chip
// with PWM outputs and a record that names one.
bool FanControlGroupShown(std::uint8_t chip, std::uint8_t pwmOutput, bool fanControlMode);
// "Reg 1" .. "Reg n" for the chip's PWM outputs.
std::vector<std::string> PwmEntries(std::uint8_t chip);

// The source list's position for a Source code (16, 17, 18 → 0, 1, 2), none otherwise.
std::optional<int> SourcePosition(std::uint8_t source);
