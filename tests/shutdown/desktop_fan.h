// SPDX-License-Identifier: Apache-2.0
#pragma once
// The desktop board's CpuFan (the NCT6798's pwm2, a kernel pwm file) as the
// fan-control programs in these tests drive it.

#include <cstdint>
#include <string>
#include <vector>

std::string DesktopBoard();
// The number a sysfs file holds, -1 when it holds none.
long long FileNumber(const std::string& path);
// settings.dat in installDir: CpuFan follows the CPU temperature (48 °C)
// around `nominal`.
void WriteDesktopFanSettings(const std::string& installDir, std::int32_t nominal);
// A program's whole environment: the board, its sysfs folder and root, dir as
// home and runtime folder, no display.
std::vector<std::string> DesktopFanEnvironment(const std::string& dir, const std::string& sysfs,
                                               const std::string& root);
