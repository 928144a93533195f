// SPDX-License-Identifier: Apache-2.0
#pragma once

class QWidget;

// What the options dialog changes in the monitor's main window, and nothing
// more: the dialog reaches the window through this, never through the window's
// own class, so the main window's library links the dialog and not the reverse.
class MainWindowLink {
 public:
  // The window itself: its opacity, window mode and taskbar entry.
  virtual QWidget& Window() = 0;
  // Lays the rows out anew for the bindings and disks in Param, with their values.
  virtual void ArrangeSensors() = 0;
  // Draws the tray icon anew from Param.
  virtual void ShowTray() = 0;
  // The sensor and disk timers take Param's intervals.
  virtual void ApplyIntervals() = 0;
  // Renews the disks' temperatures with Param's corrections, as the disk timer
  // does: the rows change at once, or, through the SMART service, when its
  // answer comes.
  virtual void RenewDisks() = 0;

 protected:
  ~MainWindowLink() = default;
};
