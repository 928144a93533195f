// SPDX-License-Identifier: Apache-2.0
#pragma once

// The registry places the programs share. The registry itself is in
// registry.h; the service manager's own key (kServicesKey) in service_manager.h.

// The product's key under HKEY_LOCAL_MACHINE: the install folder ("PATH"),
// the sysdata record the SMART service leaves, the driver's values.
inline constexpr const char* kProductKey = "\\Software\\Tallowmere\\Corvane Beta 1.0";

// The machine's Run key and the monitor's value in it ("Start at login").
inline constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\";
inline constexpr const char* kRunValue = "Corvane";
