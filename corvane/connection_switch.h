// SPDX-License-Identifier: Apache-2.0
#pragma once

// A variable of the environment that the monitor sets for its own connection
// to the display: set when the user has not set it, and taken back when the
// switch ends, so the programs the monitor starts later (the browser the
// about box opens) get the user's environment. A value the user set is left
// as it is, both ways.
class ConnectionSwitch {
 public:
  ConnectionSwitch(const char* name, const char* value);
  ~ConnectionSwitch();
  ConnectionSwitch(const ConnectionSwitch&) = delete;
  ConnectionSwitch& operator=(const ConnectionSwitch&) = delete;

 private:
  const char* name_;
  bool set_ = false;
};

// Whether the monitor connects through the X server of a Wayland session
// (XWayland, its DISPLAY) rather than as a Wayland client: a Wayland client
// may not place its windows (the place the window was left at, the alarm
// window's corner of the screen) nor keep them above or below the others.
// Any argument may be null (the variable unset).
bool ConnectThroughXWayland(const char* waylandDisplay, const char* sessionType, const char* xDisplay);
