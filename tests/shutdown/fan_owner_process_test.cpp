// SPDX-License-Identifier: Apache-2.0
// Two fan controllers on one machine: two programs on the same emulated board
// (the kernel's pwm files in one sysfs folder), each with its own settings,
// one wanting the fan stopped and the other at full speed. Only the first
// writes the output; the second says once that fan control is in use
// elsewhere, and takes over only when the first has ended.

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "emulator/board.h"
#include "hardware/detect.h"
#include "hardware/fan_owner.h"
#include "hardware/kernel_route.h"
#include "hardware/portio.h"
#include "settings/chiplist.h"
#include "settings/defaults.h"
#include "settings/installdir.h"
#include "settings/param.h"
#include "settings/settingsfile.h"
#include "tests/shutdown/desktop_fan.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_root.h"

namespace {

using Clock = std::chrono::steady_clock;

class FanOwnerProcessTest : public TempRootTest {
 protected:
  std::vector<std::string> Environment(const std::string& dir, const std::string& sysfs) const {
    return DesktopFanEnvironment(dir, sysfs, root_.path());
  }
};

TEST_F(FanOwnerProcessTest, TwoControllersOnOneBoardNeverAlternateTheirWrites) {
  TempDir machine;
  const std::string sysfs = machine.File("sys");
  const std::string pwm = sysfs + "/devices/platform/nct6775.656/hwmon/hwmon4/pwm2";
  TempDir slow;
  TempDir fast;
  WriteDesktopFanSettings(slow.path(), 100);  // 48 - 100: 0 %
  WriteDesktopFanSettings(fast.path(), 0);    // 48 - 0: 100 %
  const std::vector<std::string> report = {
      CORVANE_REPORT_PROGRAM, "--json", "--interval", "1", "--cycles", "1000"};
  ChildProcess first(report, Environment(slow.path(), sysfs), slow.path(), OwnEnvironment("", "err.txt"));
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline && FileNumber(pwm) != 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(FileNumber(pwm), 0) << "the first did not slow the fan: " << ReadFileText(slow.File("err.txt"));

  // The second runs beside it for several of its cycles; the first's next
  // cycles come as well. Every look at the output finds the first's duty.
  const std::vector<std::string> monitor = {CORVANE_PROGRAM};
  ChildProcess second(monitor, Environment(fast.path(), sysfs), fast.path(), OwnEnvironment("", "err.txt"));
  const std::string said(kFanControlElsewhereText);
  int looks = 0;
  int changes = 0;
  const Clock::time_point watchEnd = Clock::now() + std::chrono::seconds(8);
  while (Clock::now() < watchEnd) {
    if (FileNumber(pwm) != 0) ++changes;
    ++looks;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(changes, 0) << "of " << looks << " looks";
  ASSERT_TRUE(second.Running()) << ReadFileText(fast.File("err.txt"));
  const std::string secondErr = ReadFileText(fast.File("err.txt"));
  ASSERT_NE(secondErr.find(said), std::string::npos) << secondErr;
  EXPECT_EQ(secondErr.find(said), secondErr.rfind(said)) << "said more than once: " << secondErr;
  EXPECT_EQ(ReadFileText(slow.File("err.txt")).find(said), std::string::npos);

  // The first ends (and gives the fan back at full speed); the second takes over.
  first.Signal(SIGTERM);
  ASSERT_NE(first.Wait(60000), -1);
  EXPECT_EQ(FileNumber(pwm), 255);
  const Clock::time_point takeover = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < takeover && FileNumber(pwm + "_enable") != 1) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(FileNumber(pwm + "_enable"), 1) << "the second did not take the fan over";
  EXPECT_EQ(FileNumber(pwm), 255);
}

}  // namespace
