// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

// The root of the kernel's sysfs, where the hwmon devices are found
// (<root>/class/hwmon). Read once from CORVANE_SYSFS; default /sys. An
// emulated board lays out its own tree and points the root at it.
namespace platform {

const std::string& SysfsRoot();
// Replaces the root for the rest of the process.
void SetSysfsRoot(std::string root);
// Back to CORVANE_SYSFS, or /sys.
void ResetSysfsRoot();
// The root CORVANE_SYSFS names, or "" when it is unset.
std::string SysfsRootFromEnvironment();

}  // namespace platform
