// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "emulator/board_json.h"

// The kernel hwmon devices of a board file ("hwmon"), laid out as the sysfs
// tree the kernel shows: <root>/devices/<device>/hwmon/hwmonN with the
// driver's files, and <root>/class/hwmon/hwmonN linking to it. Values are
// written in the driver's units (m°C, mV, RPM); pwm files are plain files, so
// they keep what is written to them.
namespace emulator {

struct HwmonFileConfig {
  enum class How { kText, kReadError, kUnreadable };
  std::string file;  // "temp1_input", "temp1_label", "pwm2", ...
  std::string text;  // the content (kText; kUnreadable keeps none)
  How how = How::kText;
};

struct HwmonDeviceConfig {
  std::string name;        // the `name` file
  std::string device;      // the device's folder below devices/, e.g. "platform/nct6775.656"
  unsigned hwmon = 0;      // N of hwmonN
  bool ownsPorts = false;  // the driver holds the chip pair's ports: no direct access
  std::vector<HwmonFileConfig> files;
};

// Reads the board's "hwmon" array: each device has "name", "device", an
// optional "hwmon" number (default: its position) and "owns_ports", and lists
// "temps", "volts", "fans" of {"input", "label", and one of "value" (°C, V,
// RPM), "text" (the file's text as it stands), "error" ("EIO" or "ENODATA": the
// read fails) or "unreadable": true (mode 000: no user may open it; root reads
// nothing)}, and "pwms" of {"output", "value" 0..255, "enable" (the mode in
// pwmN_enable, absent: no such file)}.
bool ReadHwmonDevices(const nlohmann::json& list, const std::string& place, BoardErrors& errors,
                      std::vector<HwmonDeviceConfig>& out);

// Lays the devices out under root (made when missing); false with a reason
// when a file cannot be made.
bool LayOutSysfs(const std::vector<HwmonDeviceConfig>& devices, const std::string& root, std::string& error);

}  // namespace emulator
