#pragma once

#include <cstddef>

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
  bool ports = false;     // port access was granted and the direct route's search ran
  std::size_t chips = 0;  // chips listed, by either route
  bool smart = false;     // a SMART route was found and the disks were scanned
};

// The hardware start-up, after LoadMonitorSettings: the bus mutexes, the SMART
// route and the disk scan, port access and the chip search (the direct route
// when the ports were granted, then the kernel's hwmon devices; it ends with
// one update cycle; stderr says where each chip came from), settings.dat again so that its bindings win over
// the search's, the alarm latches cleared, TestMode's bindings, and the log closed. A failure of either route
// leaves its readings absent; start-up goes on.
MonitorStart StartMonitorHardware();

// LoadMonitorSettings then StartMonitorHardware.
MonitorStart StartMonitor();

// The shutdown: the SMART handles released, every fan output written during
// the run back to full speed, then the bus mutexes closed after the last port
// access.
void StopMonitor();
