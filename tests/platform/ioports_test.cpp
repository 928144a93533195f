// SPDX-License-Identifier: Apache-2.0
#include "platform/ioports.h"

#include <gmock/gmock.h>

namespace {

using platform::FindPortOwners;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The shape of a desktop's /proc/ioports (ICH5), trimmed.
constexpr const char* kFree = R"(0000-0cf7 : PCI Bus 0000:00
  0000-001f : dma1
  0060-0060 : keyboard
  0290-029f : pnp 00:08
  03c0-03df : vga+
0cf8-0cff : PCI conf1
0d00-ffff : PCI Bus 0000:00
  0400-041f : 0000:00:1f.3
  0500-053f : 0000:00:1f.0
    0500-053f : pnp 00:07
  e000-efff : PCI Bus 0000:01
)";

TEST(IoportsTest, ParsesRangesDepthsAndNames) {
  const auto entries =
      platform::ParseIoports(std::string(kFree) + "garbage line\nzzzz-0001 : bad\n0010-0001 : backwards\n");
  ASSERT_EQ(entries.size(), 11u);
  EXPECT_EQ(entries[3].first, 0x290u);
  EXPECT_EQ(entries[3].last, 0x29Fu);
  EXPECT_EQ(entries[3].depth, 1u);
  EXPECT_EQ(entries[3].name, "pnp 00:08");
  EXPECT_EQ(entries[9].depth, 2u);
  EXPECT_EQ(entries[10].name, "PCI Bus 0000:01");
}

// Each range the monitor uses is asked about on its own.
TEST(IoportsTest, DriverClaimsOnARangeAreItsOwners) {
  constexpr std::uint32_t kIsa[] = {0x295, 0x296};
  constexpr std::uint32_t kSmbus[] = {0x400, 0x41F};
  EXPECT_THAT(FindPortOwners(kFree, kIsa[0], kIsa[1]), IsEmpty());
  EXPECT_THAT(FindPortOwners(kFree, kSmbus[0], kSmbus[1]), IsEmpty());
  EXPECT_THAT(FindPortOwners("", kIsa[0], kIsa[1]), IsEmpty());

  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> isa, smbus;
  } cases[] = {
      {"hwmon driver on the chip pair",
       std::string(kFree) + "    0295-0296 : w83627hf\n",
       {"0295-0296 : w83627hf"},
       {}},
      {"driver on a wider range", "0290-0297 : it87\n", {"0290-0297 : it87"}, {}},
      {"range ending at the index port", "0280-0295 : parport1\n", {"0280-0295 : parport1"}, {}},
      {"range just below", "0280-0294 : parport1\n", {}, {}},
      {"SMBus driver under the host's PCI function",
       std::string(kFree) + "    0400-041f : i801_smbus\n",
       {},
       {"0400-041f : i801_smbus"}},
      {"an SMBus driver elsewhere leaves both alone",
       "0d00-ffff : PCI Bus 0000:00\n  0700-073f : 0000:00:1f.3\n    0700-073f : i801_smbus\n",
       {},
       {}},
      {"another function's driver elsewhere", std::string(kFree) + "    0500-053f : lpc_ich\n", {}, {}},
      {"ranges hidden from an unprivileged reader",
       "0000-0000 : PCI Bus 0000:00\n  0000-0000 : dma1\n  0000-0000 : 0000:00:1f.3\n    0000-0000 : "
       "i801_smbus\n",
       {},
       {}},
      {"upper-case hex and CR LF", "0295-0296 : W83781D\r\n", {"0295-0296 : W83781D"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindPortOwners(c.text, kIsa[0], kIsa[1]), c.isa);
    EXPECT_EQ(FindPortOwners(c.text, kSmbus[0], kSmbus[1]), c.smbus);
  }
}

}  // namespace
