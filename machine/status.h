// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

// What the machine holds for Corvane, for a person to read: the install
// directory (the registry value "PATH") and every service record with its
// start type, state, process and program. Any user may ask.
std::string MachineStatus();
