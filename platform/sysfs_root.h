#pragma once

#include <string>

namespace platform {

// The folder the kernel's sysfs is read from: CORVANE_SYSFS, read once;
// default /sys. Boards and tests lay out a tree of their own there.
const std::string& SysfsRoot();

// Replaces the sysfs root for the rest of the process; an empty path brings
// back the one of the environment.
void SetSysfsRoot(std::string root);

}  // namespace platform
