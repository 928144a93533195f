// SPDX-License-Identifier: Apache-2.0
// The real monitor's tray icon under the two kinds of notification area, on
// Xvfb with openbox: a StatusNotifierItem host on a private session bus
// (lxqt-panel), started before or after the monitor, and the X11 tray (tint2).
// A click on the icon restores the window minimized to the tray and the next
// one minimizes it again; when the notification area goes away the window
// gets its taskbar entry back.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "settings/defaults.h"
#include "settings/param.h"
#include "tests/support/child_process.h"
#include "tests/support/session_bus.h"
#include "tests/support/temp_root.h"
#include "tests/support/x_display.h"

namespace {

constexpr const char* kTitle = "Corvane";

// settings.dat in the folder the monitor starts in: the defaults, started minimized.
void StoreStartMinimized(const std::string& folder) {
  SetDefaults();
  Param.StartMinimized = 1;
  const ParamBytes bytes = SerializeParam(Param);
  WriteFileBytes(folder + "/settings.dat", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

class TrayHostsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (InstalledProgram("Xvfb").empty() || InstalledProgram("openbox").empty())
      GTEST_SKIP() << "needs Xvfb and openbox";
    ASSERT_TRUE(display_.Start(home_.path()));
    wm_ = StartWindowManager(display_.name(), home_.path());
    ASSERT_TRUE(wm_ != nullptr);
    StoreStartMinimized(root_.path());
  }

  std::unique_ptr<ChildProcess> StartMonitor(const std::vector<std::string>& changes) {
    std::vector<std::string> env = QtProgramEnvironment(display_.name(), home_.path());
    env.push_back("CORVANE_BOARD=" CORVANE_DEMO_BOARD);
    env.push_back("CORVANE_ROOT=" + root_.path());
    return std::make_unique<ChildProcess>(std::vector<std::string>{CORVANE_MONITOR_PROGRAM},
                                          WithEnvironment(env, changes), root_.path());
  }

  ClientWindow Window(const ChildProcess& monitor) const {
    return FindClientWindow(display_.name(), monitor.pid(), kTitle);
  }

  // The window shown, or minimized to the tray (unmapped, or iconic with no taskbar entry).
  bool Shown(const ChildProcess& monitor) const { return Window(monitor).viewable; }
  bool InTray(const ChildProcess& monitor) const {
    const ClientWindow w = Window(monitor);
    return !w.viewable && (!w.found || !w.iconic || w.skipTaskbar);
  }
  // Minimized with a taskbar entry: where a user finds it without a tray.
  bool OnTaskbar(const ChildProcess& monitor) const {
    const ClientWindow w = Window(monitor);
    return w.found && w.iconic && !w.skipTaskbar;
  }

  TempDir home_;
  TempDir root_;
  XvfbDisplay display_;
  std::unique_ptr<ChildProcess> wm_;
};

TEST_F(TrayHostsTest, StatusNotifierHostBeforeOrAfterTheMonitorGetsAnIconWhoseClickRestores) {
  if (InstalledProgram("lxqt-panel").empty() || InstalledProgram("dbus-daemon").empty())
    GTEST_SKIP() << "needs lxqt-panel and dbus-daemon";
  for (const bool panelFirst : {true, false}) {
    SCOPED_TRACE(panelFirst ? "the panel first" : "the monitor first");
    TempDir busFolder;
    SessionBus bus;
    ASSERT_TRUE(bus.Start(busFolder.path()));
    std::unique_ptr<ChildProcess> panel;
    if (panelFirst) {
      panel = StartSniHost(display_.name(), home_.path(), bus);
      ASSERT_TRUE(WaitFor(20000, [&] { return bus.HostRegistered(); }));
    }
    const std::unique_ptr<ChildProcess> monitor = StartMonitor({"DBUS_SESSION_BUS_ADDRESS=" + bus.address()});
    // The monitor's item as the watcher lists it.
    std::string item;
    const auto registered = [&] {
      item = bus.ItemOf(monitor->pid());
      return !item.empty();
    };
    if (!panelFirst) {
      // The panel comes once the monitor has settled on its tray.
      ASSERT_TRUE(WaitFor(20000, [&] { return Window(*monitor).found; }));
      panel = StartSniHost(display_.name(), home_.path(), bus);
      ASSERT_TRUE(WaitFor(20000, [&] { return bus.HostRegistered(); }));
    }
    ASSERT_TRUE(WaitFor(20000, registered)) << "the watcher lists no item of the monitor";
    // Started minimized: into the tray, or without one at start onto the taskbar.
    EXPECT_TRUE(WaitFor(10000, [&] { return panelFirst ? InTray(*monitor) : OnTaskbar(*monitor); }));

    // One click, one change: restored, then minimized again, now to the tray.
    ASSERT_TRUE(bus.Activate(item));
    EXPECT_TRUE(WaitFor(10000, [&] { return Shown(*monitor); }));
    ASSERT_TRUE(bus.Activate(item));
    EXPECT_TRUE(WaitFor(10000, [&] { return InTray(*monitor); }));

    // The panel goes: the window waits on the taskbar.
    panel->Stop();
    EXPECT_TRUE(WaitFor(10000, [&] { return OnTaskbar(*monitor); }));
    EXPECT_TRUE(monitor->Running());
    monitor->Stop();
  }
}

TEST_F(TrayHostsTest, X11TrayGoneTheWindowMinimizedToItGetsItsTaskbarEntryBack) {
  if (InstalledProgram("tint2").empty()) GTEST_SKIP() << "needs tint2";
  const std::unique_ptr<ChildProcess> panel = StartTrayHost(display_.name(), home_.path());
  ASSERT_TRUE(WaitFor(20000, [&] { return TrayOwned(display_.name()); }));
  const std::unique_ptr<ChildProcess> monitor = StartMonitor({});
  ASSERT_TRUE(WaitFor(20000, [&] { return DockedWindows(display_.name(), monitor->pid()) == 1; }));
  EXPECT_TRUE(InTray(*monitor));
  panel->Stop();
  EXPECT_TRUE(WaitFor(10000, [&] { return OnTaskbar(*monitor); }));
  EXPECT_TRUE(monitor->Running());
}

// Started again (from the menu while the autostart copy runs): one monitor
// stays, with one tray icon, and its window comes out of the tray.
TEST_F(TrayHostsTest, ASecondStartLeavesOneMonitorAndShowsItsWindow) {
  if (InstalledProgram("tint2").empty()) GTEST_SKIP() << "needs tint2";
  const std::unique_ptr<ChildProcess> panel = StartTrayHost(display_.name(), home_.path());
  ASSERT_TRUE(WaitFor(20000, [&] { return TrayOwned(display_.name()); }));
  const std::unique_ptr<ChildProcess> monitor = StartMonitor({});
  ASSERT_TRUE(WaitFor(20000, [&] { return DockedWindows(display_.name(), monitor->pid()) == 1; }));
  ASSERT_TRUE(InTray(*monitor));

  const std::unique_ptr<ChildProcess> again = StartMonitor({});
  const int status = again->Wait(20000);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(WaitFor(10000, [&] { return Shown(*monitor); }));
  EXPECT_TRUE(monitor->Running());
  EXPECT_EQ(DockedWindows(display_.name(), again->pid()), 0);
  EXPECT_EQ(DockedWindows(display_.name(), monitor->pid()), 1);
}

}  // namespace
