// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string>

// Registering, starting, stopping and removing the SMART service from the
// monitor's menu, and the rules that enable the two menu items. The windows
// are not part of this: the procedures write their progress lines through
// ProgressList, which the progress window implements.

// The progress window's list as the procedures see it. Every change is
// painted before the call returns (the window processes its pending messages).
class ProgressList {
 public:
  virtual ~ProgressList() = default;
  // Empties the list and shows the window.
  virtual void ClearAndShow() = 0;
  virtual void Add(const std::string& line) = 0;
  // Replaces an existing line; an index outside the list changes nothing.
  virtual void Replace(int index, const std::string& line) = 0;
  virtual int Count() const = 0;
  // Arms the window's 3-second close after a successful command.
  virtual void StartAutoClose() = 0;
  // The fixed wait after a step; the window keeps answering meanwhile.
  virtual void Wait(unsigned ms) = 0;
};

// Which of "Install Service" and "Uninstall Service" are enabled.
struct ServiceMenuState {
  bool install = true;
  bool uninstall = true;
};

// Both enabled, unless the service manager refuses create access (both
// disabled), the service is not registered or its state cannot be queried
// ("Uninstall Service" disabled) or it runs ("Install Service" disabled).
ServiceMenuState QueryServiceMenu();

// "Install Service": registers the service by running the service program
// (InstallDir\drv\corvanesvc.exe /install /silent) when needed and starts it.
// refreshMenu runs after a success, before the window's close is armed.
void InstallSmartService(ProgressList& list, const std::function<void()>& refreshMenu);

// "Uninstall Service": stops a running service and runs the service program
// with /uninstall /silent.
void UninstallSmartService(ProgressList& list, const std::function<void()>& refreshMenu);
