// SPDX-License-Identifier: Apache-2.0
// Why the ports were refused: root hears the real reason, never "needs root".
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/port_refusal.h"

namespace {

TEST(PortRefusalTest, TheActiveLockdownMode) {
  EXPECT_EQ(platform::ActiveLockdown("none [integrity] confidentiality\n"), "integrity");
  EXPECT_EQ(platform::ActiveLockdown("none integrity [confidentiality]"), "confidentiality");
  EXPECT_EQ(platform::ActiveLockdown("[none] integrity confidentiality"), "");
  EXPECT_EQ(platform::ActiveLockdown(""), "");
  EXPECT_EQ(platform::ActiveLockdown("garbled [integrity"), "");
}

TEST(PortRefusalTest, EachCallerHearsItsOwnReason) {
  const struct {
    bool root;
    const char* lockdown;
    const char* says;
    bool saysNeedsRoot;
  } cases[] = {
      {false, "", "direct port access needs root", true},
      {false, "[none] integrity confidentiality", "direct port access needs root", true},
      {true, "", "CAP_SYS_RAWIO", false},
      {true, "[none] integrity confidentiality", "CAP_SYS_RAWIO", false},
      {true, "none [integrity] confidentiality", "locked down (integrity", false},
      // Under lockdown becoming root would not help: the user is told so too.
      {false, "none [integrity] confidentiality", "not even root's", false},
  };
  for (const auto& c : cases) {
    const std::string text = platform::PortRefusalText(c.root, EPERM, c.lockdown);
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.find("needs root") != std::string::npos, c.saysNeedsRoot) << text;
    EXPECT_EQ(text.rfind("iopl(3) failed (", 0), 0u) << text;
  }
}

}  // namespace
