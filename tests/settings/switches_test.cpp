// SPDX-License-Identifier: Apache-2.0
#include "settings/switches.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ArgCase {
  std::vector<const char*> args;  // after the program name
  StartMode mode;
  bool test, fan, debug;
};

TEST(CommandLineTest, OnlyTheFirstArgumentCountsExactly) {
  const ArgCase cases[] = {
      {{}, StartMode::kNormal, false, false, false},
      {{"test"}, StartMode::kNormal, true, false, false},
      {{"fancontrol"}, StartMode::kNormal, false, true, false},
      {{"debug"}, StartMode::kNormal, false, false, true},
      {{"install"}, StartMode::kInstall, false, false, false},
      {{"uninstall"}, StartMode::kUninstall, false, false, false},
      {{"Debug"}, StartMode::kNormal, false, false, false},
      {{"TEST"}, StartMode::kNormal, false, false, false},
      {{"-debug"}, StartMode::kNormal, false, false, false},
      {{"/install"}, StartMode::kNormal, false, false, false},
      {{"Install"}, StartMode::kNormal, false, false, false},
      {{"debug "}, StartMode::kNormal, false, false, false},
      {{""}, StartMode::kNormal, false, false, false},
      {{"debug", "install"}, StartMode::kNormal, false, false, true},
      {{"x", "install"}, StartMode::kNormal, false, false, false},
      {{"test", "debug"}, StartMode::kNormal, true, false, false},
  };
  for (const ArgCase& c : cases) {
    std::vector<const char*> argv = {"corvane"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string trace;
    for (const char* a : c.args) trace += std::string("[") + a + "]";
    SCOPED_TRACE(trace);
    TestMode = FanControlMode = DebugMode = false;
    EXPECT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data()), c.mode);
    EXPECT_EQ(TestMode, c.test);
    EXPECT_EQ(FanControlMode, c.fan);
    EXPECT_EQ(DebugMode, c.debug);
  }
  TestMode = FanControlMode = DebugMode = false;
}

}  // namespace
