#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "smart/disklist.h"

// The monitor's way to the disks' SMART temperatures. InitSmart chooses one of
// three routes once per run:
//  - direct: the monitor opens "\\.\PhysicalDriveN" itself (administrator);
//  - service: the SMART service corvanesvc reads the disks on request and leaves
//    the record in the registry value "sysdata" (no administrator rights);
//  - driver: the 9x family's SMART driver "\\.\SMARTVSD".
// ScanDisks then fills DiskList once, and RefreshDisks renews the temperatures
// on every disk tick. Every disk temperature in DiskList carries its slot's
// correction exactly once: it is added to each temperature when it is read,
// never to one that was kept from an earlier read.

enum class SmartRouteKind : std::uint8_t { kNone, kDirect, kService, kDriver };
extern SmartRouteKind SmartRoute;

// The title of the application, the caption of the scan's error box.
inline constexpr std::string_view kApplicationTitle = "Corvane";
// The SMART service and its two requests: scan (the 610-byte value) and
// refresh (the 601-byte value).
inline constexpr std::string_view kSmartServiceName = "corvanesvc";
inline constexpr std::uint32_t kSmartServiceScan = 234;
inline constexpr std::uint32_t kSmartServiceRefresh = 235;
// The error box for a sysdata value the monitor refuses (too long or not binary).
inline constexpr std::string_view kSysDataTypeError = "Invalid data type for 'sysdata'";

// Chooses the route; true when one is usable. On the service path a missing or
// stopped service gives the notice (see service_notice.h).
bool InitSmart(const std::string& installDir);
// Fills DiskList; true when a disk with a temperature was found (service route:
// when the service answered and its value was read).
bool ScanDisks();
// Renews the temperatures of the disks of the scan; true when at least one was
// renewed (service route: when the service answered and its value was read).
bool RefreshDisks();
// The positions whose temperature the last ScanDisks or RefreshDisks did not
// read, bit k for position k: a disk that did not answer (asleep, gone, the
// service away) keeps its old value in DiskList and has its bit set here.
std::uint8_t StaleDiskPositions();
// Releases the service, driver and drive handles.
void CloseSmart();

// Reads the service's registry value into DiskList with a capacity of 610
// (after a scan) or 601 bytes (after a refresh), and corrects each temperature
// the value carried. A missing key or value reads nothing (true). A value too
// long or not binary is refused with an error box; DiskList stays (false).
bool ReadServiceRecord(std::size_t capacity);

// The handles kept, for the window's shutdown and for tests.
bool ServiceHandleKept();
bool DriverHandleOpen();
bool DriveHandleOpen(std::size_t drive);
