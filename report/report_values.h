// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// The readings every report format prints, from ChipList, DiskList and Param
// as they stand: one definition, so that text, JSON and the metrics agree.

// A slot's current reading: its value in the slot's unit (°C, V, RPM), the
// same as a JSON number (a voltage as the shortest decimal that gives the
// 32-bit reading back), and the text the window shows for it (Windows-1252).
struct SlotValue {
  double value;
  nlohmann::json number;
  std::string text;
};

// Absent for an unbound slot, a sensor the chip does not have, a disk
// position beyond the disks found, or a disk without a temperature.
std::optional<SlotValue> ValueOf(std::size_t slot);

// The value's text in UTF-8 on one line, as the report prints it: the window's
// two-line fan label ("1500 RPM\r\nPower = 20%") joined by ", ".
std::string OneLineText(const SlotValue& value);

// Whether the window has a row for the slot: a bound and shown sensor slot, or
// a shown disk slot whose disk was found.
bool RowShown(std::size_t slot);

// The number of disks found, at most the eight the record holds.
std::size_t DiskCountShown();

// The drive number of the disk at a position, when the monitor knows it: the
// service's scan value carries the first six only.
std::optional<int> DriveOf(std::size_t k);

// A disk's model, serial or firmware as UTF-8 without the blanks the drive pads it with.
std::string DiskText(const std::string& cp1252);

// "ISA", "SMBus", "kernel" (a hwmon device), or "?" for another bus byte.
std::string BusName(std::uint8_t bus);
// "0x" and the value in upper-case hexadecimal with at least `digits` digits.
std::string Hex(unsigned value, int digits);
// Where the chip sits on its bus: "0x295" on the ISA pair, its SMBus address,
// or the sysfs folder of a kernel hwmon device.
std::string ChipAddress(std::size_t chip);

// A 32-bit reading as the shortest decimal that gives it back (1.504, not 1.5039999485015869).
double Decimal(float value);
