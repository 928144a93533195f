// SPDX-License-Identifier: Apache-2.0
// What the report says when it found no chip: the way to chips and disks that
// fits the caller. Root is never told to run as root.
#include <gtest/gtest.h>

#include <string>

#include "report/findings.h"

namespace {

TEST(NoChipFindingTest, EachCallerIsToldWhatWouldHelpIt) {
  const struct {
    bool ports;
    std::size_t disks;
    bool root;
    const char* says;
    bool runAsRoot;
  } cases[] = {
      {false, 2, false,
       "no sensor chip found; 2 disks listed. For chips: run as root for direct port access, ", true},
      {false, 1, true, "1 disk listed. For chips: the kernel refused direct port access even to root", false},
      {true, 2, true, "2 disks listed. For chips: load the sensor drivers", false},
      {false, 0, false, ". For disks: run as root, or start the SMART service corvanesvc", true},
      {false, 0, true, ". For disks: none answered SMART, also to root", false},
      {true, 0, true, "no sensor chip and no disk found. For chips: load", false},
  };
  for (const auto& c : cases) {
    const std::string text = NoChipFinding(c.ports, c.disks, c.root);
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.find("run as root") != std::string::npos, c.runAsRoot) << text;
    EXPECT_NE(text.find("CORVANE_BOARD"), std::string::npos) << text;
  }
}

}  // namespace
