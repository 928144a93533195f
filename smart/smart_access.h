#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device.h"
#include "platform/service_manager.h"
#include "platform/winerror.h"
#include "smart/disklist.h"
#include "smartcmd/service_codes.h"

// The monitor's way to the disks' temperatures. InitSmart chooses one of
// four routes once per run:
//  - direct: the monitor opens "\\.\PhysicalDriveN" itself (administrator);
//  - service: the SMART service corvanesvc reads the disks on request and leaves
//    the record in the registry value "sysdata" (no administrator rights);
//  - driver: the 9x family's SMART driver "\\.\SMARTVSD";
//  - kernel: neither of the first two can be used, and the kernel reports
//    disk temperatures through hwmon (smart/kernel_disks.h).
// ATA disks and NVMe drives are read alike (smartcmd/disk_reader.h).
// ScanDisks then fills DiskList once, and RefreshDisks renews the temperatures
// on every disk tick. Every disk temperature in DiskList carries its slot's
// correction exactly once: it is added to each temperature when it is read,
// never to one that was kept from an earlier read.

enum class SmartRouteKind : std::uint8_t { kNone, kDirect, kService, kDriver, kKernel };
extern SmartRouteKind SmartRoute;

// The title of the application, the caption of the scan's error box.
inline constexpr std::string_view kApplicationTitle = "Corvane";
// The error box for a sysdata value the monitor refuses (too long or not binary).
inline constexpr std::string_view kSysDataTypeError = "Invalid data type for 'sysdata'";

// Chooses the route; true when one is usable. On the service path a missing or
// stopped service gives the notice (see service_notice.h).
bool InitSmart(const std::string& installDir);
// Fills DiskList; true when a disk was found, with or without a temperature (service route:
// when the service answered and its value was read).
bool ScanDisks();
// Renews the temperatures of the disks of the scan; true when at least one was
// renewed (service route: when the service answered and its value was read).
bool RefreshDisks();
// The positions whose temperature the last ScanDisks or RefreshDisks did not
// read, bit k for position k: a disk that did not answer (asleep, gone, the
// service away) keeps its old value in DiskList and has its bit set here.
std::uint8_t StaleDiskPositions();
// Releases the service, driver and drive handles, once a refresh out on another
// thread (smart/service_refresh.h) has ended.
void CloseSmart();

// The service route's refresh in two halves, for a caller that waits for the
// service on another thread. ServiceRefreshExchange gives the exchange to run:
// it sends the refresh through its own copy of the kept service handle and
// waits for the answer (up to a second, and 0.1 s more for the registry value),
// touching nothing else, so it may run on any thread. ApplyServiceRefresh then
// takes the reply into DiskList on the caller's thread, as RefreshDisks does
// (error box included), with the same result.
struct ServiceRefreshReply {
  bool answered = false;             // the service took the request and replied in time
  std::vector<std::uint8_t> answer;  // the bytes it handed over; empty: the registry value holds them
};
std::function<ServiceRefreshReply()> ServiceRefreshExchange();
bool ApplyServiceRefresh(const ServiceRefreshReply& reply);

// InitSmart in two halves, for a caller that waits for the service's status
// and scan on another thread (smart/service_start.h). BeginInitSmart runs
// InitSmart up to asking the service; when the service is to be asked it
// gives the exchange to run: the status query, then, while the service runs,
// the scan (up to 2 and 5 seconds), touching nothing else, so it may run on
// any thread. Otherwise it gives none, and `route` holds InitSmart's result.
// ApplyServiceStart then takes the status into the route on the caller's
// thread as InitSmart does (log lines, notice, the kernel's route) with the
// same result, and keeps the scan's answer for the next ScanDisks, which takes
// it (error box included) instead of asking the service again.
struct ServiceStatusReply {
  bool answered = false;  // the status query succeeded
  platform::WinError error = platform::kErrorSuccess;
  std::uint32_t state = 0;
};
struct ServiceScanReply {
  bool answered = false;  // the service took the scan and replied in time
  platform::WinError error = platform::kErrorSuccess;
  std::vector<std::uint8_t> answer;  // the bytes it handed over; empty: the registry value holds them
};
struct ServiceStartReply {
  platform::ServiceHandle service;  // the handle the exchange asked through
  ServiceStatusReply status;
  ServiceScanReply scan;  // asked only of a running service
};
std::function<ServiceStartReply()> BeginInitSmart(const std::string& installDir, bool& route);
bool ApplyServiceStart(ServiceStartReply reply);

// Reads the service's registry value into DiskList with a capacity of 610
// (after a scan) or 601 bytes (after a refresh), and corrects each temperature
// the value carried. A missing key or value reads nothing (true). A value too
// long or not binary is refused with an error box; DiskList stays (false).
bool ReadServiceRecord(std::size_t capacity);

// The service's answer to one request: the bytes it handed to this call when
// there are any, else the registry value as ReadServiceRecord reads it. False,
// with the error box, for an answer longer than capacity or not binary.
bool ServiceAnswer(const std::vector<std::uint8_t>& handed, std::size_t capacity,
                   std::vector<std::uint8_t>& bytes);
// A scan's answer into DiskList: every field it carries, each temperature corrected.
void ApplyServiceRecord(std::span<const std::uint8_t> bytes);
// A refresh's answer: the positions of the monitor's own scan stay as they are.
// Each row takes the temperature of the answer's disk with the same model,
// serial number and firmware, wherever the service lists it now (another
// caller's scan may have moved or dropped disks); a row whose disk the answer
// does not carry keeps its last value.
void MergeServiceRefresh(std::span<const std::uint8_t> bytes);

// The bus of the disk at a position, as DiskList records it.
platform::DiskBus DiskBusAt(std::size_t position);
// "ATA" or "NVMe".
std::string_view DiskBusName(platform::DiskBus bus);
// "direct", "service", "driver", "kernel" or "none".
std::string_view SmartRouteName(SmartRouteKind route);

// The handles kept, for the window's shutdown and for tests.
bool ServiceHandleKept();
bool DriverHandleOpen();
bool DriveHandleOpen(std::size_t drive);
