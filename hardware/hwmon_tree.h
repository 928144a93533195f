// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The kernel's hwmon devices as sysfs shows them (<root>/class/hwmon/hwmonN):
// a `name`, inputs tempN_input (m°C), inN_input (mV), fanN_input (RPM) with
// optional *_label files, and PWM outputs pwmN (0..255) with pwmN_enable.

enum class HwmonSort : unsigned char { kTemp, kVolt, kFan };

struct HwmonInput {
  unsigned number = 0;  // N of tempN_input, inN_input, fanN_input
  std::string label;    // the *_label text, "" without one
};

struct HwmonDevice {
  std::string dir;         // the folder that holds the attribute files
  std::string devicePath;  // below the sysfs root, e.g. "devices/platform/nct6775.656": the stable key
  std::string name;        // the driver's `name`
  unsigned hwmonNumber = 0;
  std::vector<HwmonInput> temps, volts, fans;  // by number
  std::vector<unsigned> pwms;                  // N of each pwmN, by number
};

// Every hwmon device under root/class/hwmon that has a name, ordered by
// device path, then name, then (only for devices that share both) the hwmonN
// number, which the kernel hands out in the order the drivers came up. A
// missing folder gives none.
std::vector<HwmonDevice> ScanHwmon(const std::string& root);

// "temp3_input", "in0_input", "fan2_input".
std::string HwmonInputFile(HwmonSort sort, unsigned number);

// A sysfs value: a decimal number at the start of the text, optionally signed,
// ending at a newline or the end; anything else is no number.
std::optional<long long> ParseSysfsNumber(std::string_view text);

// At most 64 characters of a driver's text, every byte outside printable
// ASCII as '?': names and labels reach the window, JSON and metrics.
std::string PrintableText(std::string_view text);

// The whole text of a small sysfs file without its trailing newline; none when
// it cannot be opened or read.
std::optional<std::string> ReadSysfsText(const std::string& path);

// Whole degrees Celsius from millidegrees, rounded up as every conversion to
// whole numbers here is.
long long WholeCelsius(long long millidegrees);
