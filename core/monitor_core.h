// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/system.h"

// The monitor's start-up and shutdown, without a window. A program with a
// window calls the steps in this order and puts its own between them; a
// program without one calls StartMonitor and StopMonitor.

// The operating-system version record, filled by ReadOsVersion.
extern platform::OsVersionInfo OsVersion;

// Fills OsVersion; true on the NT family.
bool ReadOsVersion();

// The install directory, the defaults, settings.dat, and the diagnostic log opened.
void LoadMonitorSettings();

// What the hardware start-up could reach.
struct MonitorStart {
  bool ports = false;         // port access was granted and the direct route's search ran
  std::size_t chips = 0;      // chips listed, by either route
  bool smart = false;         // a SMART route was found and the disks were scanned
  bool disksPending = false;  // the SMART service is still being asked (see FinishMonitorDisks)
};

// The hardware start-up, after LoadMonitorSettings: the bus mutexes, the SMART
// route and the disk scan, port access and the chip search (the direct route
// when the ports were granted, then the kernel's hwmon devices; it ends with
// one update cycle; stderr says where each chip came from), settings.dat again so that its bindings win over
// the search's (a slot it leaves without a listed chip takes the search's, see AdoptSearchBindings), the
// alarm latches cleared, TestMode's bindings, and the log closed. A failure of either route leaves its
// readings absent; start-up goes on.
//
// With disksArrived, a start that must not wait for the SMART service: when
// the disks are to come through the service, its status query and scan (up to
// 2 and 5 seconds) run on a worker thread while the rest of the start-up goes
// on; disksArrived runs on that thread once they are in, and disksPending is
// set. FinishMonitorDisks, on the starting thread, then takes them. The
// diagnostic log stays open until then.
MonitorStart StartMonitorHardware(std::function<void()> disksArrived = nullptr);

// The disks of a start-up whose service answers were pending, taken as the
// synchronous start takes them (waiting for the worker if it is still out):
// the log lines, the install notice or the scan's error box, DiskList with
// TestMode's disks; the log is closed. The smart result of MonitorStart, or
// nothing when none were pending (StopMonitor dropped them).
std::optional<bool> FinishMonitorDisks();

// LoadMonitorSettings then StartMonitorHardware.
MonitorStart StartMonitor();

// The shutdown: the SMART handles released (a start-up still asking the
// service is waited for and dropped), every fan output written during
// the run back to full speed, then the bus mutexes closed after the last port
// access.
void StopMonitor();
