// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>

class DiskRows;

// One way to the disks' temperatures. The owner (smart/disk_access.h) chooses
// one route per run and holds it with its handles:
//  - direct: the monitor opens "\\.\PhysicalDriveN" itself (smart/direct_route.h);
//  - service: the SMART service corvanesvc reads the disks on request
//    (smart/service_route.h);
//  - driver: the 9x family's SMART driver "\\.\SMARTVSD" (smart/driver_route.h);
//  - kernel: the kernel's hwmon disk temperatures (smart/kernel_disk_route.h).

enum class SmartRouteKind : std::uint8_t { kNone, kDirect, kService, kDriver, kKernel };

// The title of the application, the caption of the routes' error boxes.
inline constexpr std::string_view kApplicationTitle = "Corvane";

class DiskRoute {
 public:
  DiskRoute() = default;
  DiskRoute(const DiskRoute&) = delete;
  DiskRoute& operator=(const DiskRoute&) = delete;
  virtual ~DiskRoute() = default;

  virtual SmartRouteKind Kind() const = 0;
  // Fills DiskList through rows, which the owner has emptied; true when a
  // disk was found (service: when the service answered and its value was read).
  virtual bool Scan(DiskRows& rows) = 0;
  // Renews the temperatures of the disks of the scan, of which there is at
  // least one; true when at least one was renewed.
  virtual bool Refresh(DiskRows& rows) = 0;
  // Releases the route's handles; nothing can be read afterwards.
  virtual void Close() = 0;
};
