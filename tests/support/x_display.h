// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

// An Xvfb server of its own for a test or a benchmark, on a display number the
// server picks, and a notification area on it (tint2's panel), for programs
// that must meet a real X11 tray.
class XvfbDisplay {
 public:
  // False when Xvfb is not installed or did not start.
  bool Start(const std::string& folder);
  const std::string& name() const { return name_; }

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string name_;
};

// The installed program of that name in the usual folders, or empty.
std::string InstalledProgram(const std::string& name);

// The environment for a Qt program on the display: the X11 platform, no
// session bus (the tray is the display's own), home and runtime folder given.
std::vector<std::string> QtProgramEnvironment(const std::string& display, const std::string& home);

// openbox, a window manager (null when it is not installed): without one tint2
// waits a long while before it shows its panel.
std::unique_ptr<ChildProcess> StartWindowManager(const std::string& display, const std::string& home);

// tint2 with its stock configuration (a panel with a notification area).
std::unique_ptr<ChildProcess> StartTrayHost(const std::string& display, const std::string& home);

// Whether a notification area owns the display's tray selection.
bool TrayOwned(const std::string& display);

// Waits up to timeoutMs for the predicate; whether it came true.
bool WaitFor(int timeoutMs, const std::function<bool()>& predicate);

// The windows of the process (by their _NET_WM_PID) that sit inside tint2's
// panel, as icons docked in its notification area do.
int DockedWindows(const std::string& display, pid_t pid);

// A program's top-level window as a window manager and a task bar see it.
struct ClientWindow {
  bool found = false;
  bool viewable = false;     // mapped, with its parents: on the screen
  bool iconic = false;       // WM_STATE says minimized
  bool skipTaskbar = false;  // _NET_WM_STATE_SKIP_TASKBAR: no task bar entry
  int x = 0, y = 0;          // its place on the screen (the root window)
  int width = 0, height = 0;
};
// The window of the process (by _NET_WM_PID) with that WM_NAME.
ClientWindow FindClientWindow(const std::string& display, pid_t pid, const std::string& title);
