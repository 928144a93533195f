// SPDX-License-Identifier: Apache-2.0
// corvane and corvane-report driving a fan through a kernel pwm file and ended
// by SIGTERM: the fan ends at full speed in the mode it had before (the
// driver's automatic mode). The board's sysfs tree is laid out in a folder of
// the test, so its files are there after the process ended.

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "emulator/board.h"
#include "hardware/detect.h"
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

class KernelFanRestoreTest : public TempRootTest {};

TEST_F(KernelFanRestoreTest, SigtermGivesTheFanBackToTheDriversAutomaticMode) {
  struct Program {
    std::vector<std::string> argv;
    bool endsBySignal;
  };
  const Program programs[] = {
      {{CORVANE_REPORT_PROGRAM, "--json", "--interval", "3600", "--cycles", "1000"}, true},
      {{CORVANE_PROGRAM}, false},
  };
  for (const Program& p : programs) {
    TempDir run;
    // CpuFan around 100 °C, so it stands still.
    WriteDesktopFanSettings(run.path(), 100);
    const std::string sysfs = run.File("sys");
    const std::string pwm = sysfs + "/devices/platform/nct6775.656/hwmon/hwmon4/pwm2";
    ChildProcess process(p.argv, DesktopFanEnvironment(run.path(), sysfs, root_.path()), run.path(),
                         OwnEnvironment("", "err.txt"));
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline && !(FileNumber(pwm) == 0 && FileNumber(pwm + "_enable") == 1)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(FileNumber(pwm), 0) << p.argv[0]
                                  << " did not slow the fan: " << ReadFileText(run.File("err.txt"));
    process.Signal(SIGTERM);
    const int status = process.Wait(60000);
    ASSERT_NE(status, -1) << p.argv[0] << " did not end";
    if (p.endsBySignal) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << p.argv[0] << ": " << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << p.argv[0] << ": " << status;
    }
    EXPECT_EQ(FileNumber(pwm), 255) << p.argv[0];
    EXPECT_EQ(FileNumber(pwm + "_enable"), 5) << p.argv[0];
  }
}

}  // namespace
