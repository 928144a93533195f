// SPDX-License-Identifier: Apache-2.0
// The real monitor under Xvfb with openbox and a real notification area (tint2): its icon
// docks in the tray, leaves with the panel, and is added again when the panel
// starts anew.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_root.h"
#include "tests/support/x_display.h"

namespace {

TEST(TrayRestartTest, TheIconIsAddedAgainWhenThePanelRestarts) {
  if (InstalledProgram("Xvfb").empty() || InstalledProgram("tint2").empty() ||
      InstalledProgram("openbox").empty()) {
    GTEST_SKIP() << "needs Xvfb, openbox and tint2";
  }
  TempDir home;
  TempDir root;
  XvfbDisplay display;
  ASSERT_TRUE(display.Start(home.path()));
  const std::unique_ptr<ChildProcess> wm = StartWindowManager(display.name(), home.path());
  ASSERT_TRUE(wm != nullptr);
  std::unique_ptr<ChildProcess> panel = StartTrayHost(display.name(), home.path());
  ASSERT_TRUE(WaitFor(20000, [&] { return TrayOwned(display.name()); }));

  std::vector<std::string> env = QtProgramEnvironment(display.name(), home.path());
  env.push_back("CORVANE_BOARD=" CORVANE_DEMO_BOARD);
  env.push_back("CORVANE_ROOT=" + root.path());
  ChildProcess monitor({CORVANE_MONITOR_PROGRAM}, env, root.path());
  const auto docked = [&] { return DockedWindows(display.name(), monitor.pid()); };
  ASSERT_TRUE(WaitFor(20000, [&] { return docked() == 1; })) << "docked at start: " << docked();

  panel->Stop();
  ASSERT_TRUE(WaitFor(10000, [&] { return !TrayOwned(display.name()) && docked() == 0; }))
      << "docked without a panel: " << docked();

  // The panel again: the icon comes back, once, while the monitor runs on.
  panel = StartTrayHost(display.name(), home.path());
  ASSERT_TRUE(WaitFor(20000, [&] { return TrayOwned(display.name()); }));
  EXPECT_TRUE(WaitFor(10000, [&] { return docked() == 1; })) << "docked after the restart: " << docked();
  EXPECT_TRUE(monitor.Running());
}

}  // namespace
