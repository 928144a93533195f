// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "smartcmd/service_codes.h"

// The monitor's maintenance runs: "corvane install" and "corvane uninstall".
// Neither opens a window nor reads the settings record; the result is the
// process exit code.

inline constexpr std::string_view kPortDriverName = "giveio";

inline constexpr int kExitOk = 0;
inline constexpr int kExitNoServiceManager = 1;
inline constexpr int kExitNoSmartDevice = 5;

// NT family: deletes settings.dat, puts giveio.sys into the system's drivers
// folder, registers the "giveio" kernel driver (boot start) when it is not
// registered yet, recording that in the product key's "Svc", and starts it.
// 9x family: makes sure "\\.\SMARTVSD" opens, copying smartvsd.vxd into the
// system's iosubsys folder when it does not, then deletes settings.dat.
// 0, 1 when the service manager cannot be opened, 5 when the SMART device
// cannot be opened even after the copy.
int InstallPortDriver();

// NT family: stops and deletes the "corvanesvc" service, then, only when "Svc"
// says this program registered it, stops and deletes "giveio" and removes
// "Svc". Nothing on the 9x family. 0, or 1 when the service manager cannot be
// opened.
int UninstallPortDriver();
