// SPDX-License-Identifier: Apache-2.0
// The real monitor in a Wayland session (weston, headless, with Xwayland):
// as a native Wayland client, whose windows' places the compositor never
// tells, and as an X client through Xwayland, as it runs by default there.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "settings/defaults.h"
#include "settings/param.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_root.h"
#include "tests/support/weston.h"
#include "tests/support/x_display.h"

namespace {

// settings.dat in the folder the monitor starts in: the window at 300,200,
// and an alarm at start when `alarm` (the CPU's 36 °C above 20 °C).
void StoreSettings(const std::string& folder, bool alarm) {
  SetDefaults();
  Param.StartMinimized = 0;
  Param.WindowLeft = 300;
  Param.WindowTop = 200;
  if (alarm) {
    Param.Slots[kSlotCpu].AlarmOn = 1;
    Param.Slots[kSlotCpu].AlarmMin = 0;
    Param.Slots[kSlotCpu].AlarmMax = 20;
  }
  const ParamBytes bytes = SerializeParam(Param);
  WriteFileBytes(folder + "/settings.dat", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

ParamRecord StoredSettings(const std::string& folder) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(folder + "/settings.dat");
  ParamRecord stored{};
  DeserializeParam(std::span(bytes.data(), bytes.size()), stored);
  return stored;
}

class WaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (InstalledProgram("weston").empty() || InstalledProgram("Xwayland").empty())
      GTEST_SKIP() << "needs weston and Xwayland";
    ASSERT_TRUE(weston_.Start(session_.path())) << "weston did not start";
  }

  std::unique_ptr<ChildProcess> StartMonitor(bool native) {
    std::vector<std::string> env = WestonProgramEnvironment(weston_, native, home_.path());
    env.push_back("CORVANE_BOARD=" CORVANE_DEMO_BOARD);
    env.push_back("CORVANE_ROOT=" + root_.path());
    return std::make_unique<ChildProcess>(std::vector<std::string>{CORVANE_MONITOR_PROGRAM}, env,
                                          root_.path(), OwnEnvironment("", "err.txt"));
  }

  TempDir session_;
  TempDir home_;
  TempDir root_;
  WestonDisplay weston_;
};

// A native Wayland client reads 0,0 as its window's place after the
// compositor has placed it: several position checks (one a second) later,
// the stored place is still the one it started with.
TEST_F(WaylandTest, ANativeWaylandRunLeavesTheStoredPlaceAlone) {
  StoreSettings(root_.path(), false);
  const std::unique_ptr<ChildProcess> started = StartMonitor(true);
  ChildProcess& monitor = *started;
  WaitFor(6000, [&] { return !monitor.Running(); });
  ASSERT_TRUE(monitor.Running());
  monitor.Signal(SIGTERM);
  const int status = monitor.Wait(20000);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const ParamRecord stored = StoredSettings(root_.path());
  EXPECT_EQ(stored.WindowLeft, 300);
  EXPECT_EQ(stored.WindowTop, 200);
}

// Through Xwayland: the main window comes up at its size, and the alarm
// window at the screen's lower right corner.
TEST_F(WaylandTest, ThroughXwaylandTheWindowsComeUpAndTheAlarmSitsInItsCorner) {
  StoreSettings(root_.path(), true);
  const std::unique_ptr<ChildProcess> started = StartMonitor(false);
  ChildProcess& monitor = *started;
  const std::string x = weston_.x11();
  ASSERT_TRUE(WaitFor(20000, [&] { return FindClientWindow(x, monitor.pid(), "Corvane").viewable; }))
      << "the main window did not come up";
  EXPECT_EQ(FindClientWindow(x, monitor.pid(), "Corvane").width, 170);
  ASSERT_TRUE(WaitFor(20000, [&] { return FindClientWindow(x, monitor.pid(), "Corvane Alarm").viewable; }))
      << "the alarm window did not come up";
  // Xwayland's window manager maps the window where it chooses before the
  // monitor's move reaches it; on a busy machine that takes more than a
  // second. Waits for the corner, then checks what the window shows.
  WaitFor(10000, [&] {
    const ClientWindow a = FindClientWindow(x, monitor.pid(), "Corvane Alarm");
    return a.x == 1024 - 200 - 16 && a.y + a.height == 768 - 56;
  });
  const ClientWindow alarm = FindClientWindow(x, monitor.pid(), "Corvane Alarm");
  EXPECT_EQ(alarm.width, 200);
  EXPECT_EQ(alarm.x, 1024 - 200 - 16) << alarm.x << "," << alarm.y;
  EXPECT_EQ(alarm.y + alarm.height, 768 - 56) << alarm.x << "," << alarm.y;
  EXPECT_TRUE(monitor.Running());
}

}  // namespace
