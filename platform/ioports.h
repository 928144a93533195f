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

// The PCI function of the Intel SMBus host controller, as the kernel names it.
inline constexpr std::string_view kSmbusHostPciName = "0000:00:1f.3";

// Driver claims on the ports the monitor uses: the chip pair 0x295/0x296 and
// the I/O range of the SMBus host (PCI 00:1f.3). Bus windows, PNP and
// firmware reservations, PCI functions' own ranges and ranges the kernel hides
// (0000-0000, for readers without CAP_SYS_ADMIN) are not claims. Each
// conflict is described as "first-last : name" with four hex digits.
std::vector<std::string> FindPortConflicts(std::string_view ioportsText);

}  // namespace platform
