// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The kernel's list of claimed I/O port ranges (/proc/ioports), read so that
// the monitor never shares a chip with a kernel driver: two drivers switching
// one chip's register banks corrupt each other's readings.
namespace platform {

struct IoportsEntry {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  unsigned depth = 0;  // nesting level: two spaces of indentation per level
  std::string name;
};

// Lines that do not look like "first-last : name" are skipped.
std::vector<IoportsEntry> ParseIoports(std::string_view text);

// Driver claims on first..last: each range a driver holds that shares a port
// with it, described as "first-last : name" with four hex digits. Bus windows,
// PNP and firmware reservations, PCI functions' own ranges and ranges the
// kernel hides (0000-0000, for readers without CAP_SYS_ADMIN) are not claims.
// The monitor asks for each range it uses on its own (the chip pair
// 0x295/0x296, the SMBus host's range), so a driver on one leaves the other
// free.
std::vector<std::string> FindPortOwners(std::string_view ioportsText, std::uint32_t first,
                                        std::uint32_t last);

}  // namespace platform
