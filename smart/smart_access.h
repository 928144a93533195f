// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/device.h"
#include "smart/disk_route.h"
#include "smart/disklist.h"
#include "smart/service_record.h"

// The monitor's way to the disks' temperatures, through its one owner
// (smart/disk_access.h). InitSmart chooses one of four routes once per run
// (smart/disk_route.h); ScanDisks then fills DiskList once, and RefreshDisks
// renews the temperatures on every disk tick. ATA disks and NVMe drives are
// read alike (smartcmd/disk_reader.h). Every disk temperature in DiskList
// carries its slot's correction exactly once: it is added to each temperature
// when it is read, never to one that was kept from an earlier read.

// The route chosen for the run; none before InitSmart and after CloseSmart.
SmartRouteKind SmartRoute();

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
// Releases the service, driver and drive handles, once a start or refresh out
// on another thread (smart/service_start.h, smart/service_refresh.h) has ended.
void CloseSmart();

// Reads the service's registry value into DiskList with a capacity of 610
// (after a scan) or 601 bytes (after a refresh), and corrects each temperature
// the value carried. A missing key or value reads nothing (true). A value too
// long or not binary is refused with an error box; DiskList stays (false).
bool ReadServiceRecord(std::size_t capacity);
// A refresh's answer into DiskList (smart/service_record.h).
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
