// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>

// The SMART service as its callers and the service itself know it: its name
// and the codes it opens to every local user. Scan and refresh return once
// the service has written the registry value "sysdata" (smartcmd/sysdata.h).
inline constexpr std::string_view kSmartServiceName = "corvanesvc";
inline constexpr std::string_view kSmartServiceDisplayName = "Corvane Service";

inline constexpr std::uint32_t kSmartServiceScan = 234;     // find the disks: the 610-byte value
inline constexpr std::uint32_t kSmartServiceRefresh = 235;  // renew the temperatures: the 601-byte value
inline constexpr std::uint32_t kSmartServiceBeep = 236;     // one default beep
