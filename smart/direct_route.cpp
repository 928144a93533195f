// SPDX-License-Identifier: Apache-2.0
#include "smart/direct_route.h"

#include <utility>

bool DirectRoute::Usable() {
  platform::DeviceHandle first;
  if (!first.Open(platform::PhysicalDriveName(0))) return false;
  first.Close();
  return true;
}

bool DirectRoute::Scan(DiskRows& rows) {
  bool result = false;
  for (std::uint8_t n = 0; n < kMaxDisks; ++n) {
    platform::DeviceHandle device;
    if (!device.Open(platform::PhysicalDriveName(n))) continue;
    if (!ReadNewDisk(device, n, rows)) continue;  // closed on leaving
    drives_[n] = std::move(device);
    AddDisk(n, rows);
    result = true;
  }
  return result;
}

bool DirectRoute::Refresh(DiskRows& rows) {
  bool result = false;
  const std::size_t count = rows.DriveCountInRange();
  for (std::size_t k = 0; k < count; ++k) {
    // Each disk is read through the handle kept for its drive number.
    const std::uint8_t drive = DiskList.DriveNumber[k];
    if (drive >= kMaxDisks) continue;
    if (RefreshPosition(drives_[drive], k, rows)) result = true;
  }
  DiskList.DiskCount = DiskList.DriveCount;
  return result;
}

void DirectRoute::Close() {
  for (platform::DeviceHandle& drive : drives_) drive.Close();
  ForgetDisks();
}
