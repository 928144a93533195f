// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <memory>

class QApplication;
class TAlarmForm;
class TMainForm;
class TOptionsForm;
class TSvcForm;

// The application object's settings for the monitor: its title "Corvane",
// the screen size the defaults use, the locale's decimal separator, no
// automatic end when a window closes (the main window's close ends the run),
// and message boxes and the service notice shown as windows.
void InitMonitorApplication(QApplication& app);

// The long-lived windows, created in their order: the main window (its
// creation is the start-up sequence), the alarm window, the options dialog,
// then the service progress window.
struct MonitorWindows {
  std::unique_ptr<TMainForm> main;
  std::unique_ptr<TAlarmForm> alarm;
  std::unique_ptr<TOptionsForm> options;
  std::unique_ptr<TSvcForm> svc;
  MonitorWindows();
  MonitorWindows(MonitorWindows&&) noexcept;
  MonitorWindows& operator=(MonitorWindows&&) noexcept;
  ~MonitorWindows();
};
MonitorWindows CreateMonitorWindows();

// SIGTERM, SIGINT and SIGHUP close the main window, running the same shutdown
// as "Exit"; one that came before (the handlers may be installed earlier)
// closes it at once. False when the handlers cannot be installed.
bool WatchExitSignals(TMainForm& main);

// Saves a picture of the main window to a PNG file after the given delay.
void ScheduleScreenshot(TMainForm& main, const QString& path, int delayMs);

// Saves a picture of the graph window of the temperatures to a PNG file. After
// the delay the history is started anew with a replay of `minutes` of sensor
// ticks: the update cycles run at once on the machine (or board), their
// readings dated as if the timer had brought them, so the picture shows a
// graph worth looking at a few seconds after start.
void ScheduleHistoryScreenshot(TMainForm& main, const QString& path, int delayMs, int minutes);

// Saves a PNG picture of the options dialog, opened as "Settings.." does, after delayMs.
void ScheduleOptionsScreenshot(TMainForm& main, const QString& path, int delayMs);

// Saves a PNG picture of the tray icon as panels of 16, 22, 24, 32 and 48
// pixels show it, on a dark and on a light strip, at the screen's pixel ratio.
void ScheduleTrayScreenshot(TMainForm& main, const QString& path, int delayMs);
