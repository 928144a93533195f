// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

// A Wayland compositor of its own for a test: weston on its headless backend
// (a 1024 x 768 output, nothing on a real screen) with Xwayland, as the
// default session of most desktops runs programs today. Its runtime folder is
// the test's; X clients reach it through the display Xwayland listens on.
class WestonDisplay {
 public:
  ~WestonDisplay();
  // False when weston is not installed or did not come up. folder becomes
  // the compositor's runtime folder (made private to the user).
  bool Start(const std::string& folder);
  // The Wayland socket's name (WAYLAND_DISPLAY) and the X display (":N").
  const std::string& wayland() const { return wayland_; }
  const std::string& x11() const { return x11_; }
  const std::string& runtimeFolder() const { return folder_; }

 private:
  std::unique_ptr<ChildProcess> weston_;
  std::string folder_;
  std::string wayland_;
  std::string x11_;
};

// The environment of a Qt program in that session: a native Wayland client
// when native, else an X client through Xwayland.
std::vector<std::string> WestonProgramEnvironment(const WestonDisplay& weston, bool native,
                                                  const std::string& home);
