// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

// A private D-Bus session bus for a test (dbus-daemon on a socket in a folder
// of the test), a StatusNotifierItem host on it (lxqt-panel with its status
// notifier alone, no X11 tray), and what a test asks of them through dbus-send.
class SessionBus {
 public:
  // False when dbus-daemon is not installed or did not start.
  bool Start(const std::string& folder);
  // For DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }
  // dbus-send --print-reply with these arguments: its output, or empty on an error.
  std::string Send(const std::vector<std::string>& args) const;
  // Whether a host has registered with org.kde.StatusNotifierWatcher.
  bool HostRegistered() const;
  // The item the watcher lists ("service" or "service/path") whose bus
  // connection is the process's, or empty.
  std::string ItemOf(int pid) const;
  // An item as the watcher lists it ("service" or "service/path") activated,
  // as a host does for a click.
  bool Activate(const std::string& item) const;

 private:
  std::unique_ptr<ChildProcess> daemon_;
  std::string folder_;
  std::string address_;
};

// env with each name's entry replaced by the one given in changes (or added).
std::vector<std::string> WithEnvironment(std::vector<std::string> env,
                                         const std::vector<std::string>& changes);

// lxqt-panel on the display and the bus with a panel of a task bar and a
// status notifier area only (null when it is not installed).
std::unique_ptr<ChildProcess> StartSniHost(const std::string& display, const std::string& home,
                                           const SessionBus& bus);
