// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/device.h"
#include "smart/disk_route.h"
#include "smart/disk_rows.h"
#include "smartcmd/disk_reader.h"

// What the routes that send the disk commands themselves (direct, driver)
// share: one request and one answer buffer of each command set, and what the
// scan learnt of each disk for its refreshes (smartcmd/disk_reader.h).
class CommandRoute : public DiskRoute {
 protected:
  // The scan of one drive through the handle: true when it identified itself,
  // with its texts and temperature at position DiskCount; a disk that gave no
  // temperature is listed without one (a refresh may still bring one).
  bool ReadNewDisk(platform::DeviceHandle& device, std::uint8_t drive, DiskRows& rows);
  // The disk just read was found on a drive number.
  void AddDisk(std::uint8_t drive, DiskRows& rows);
  // A new temperature for the disk at position k; true when it was renewed.
  // DiskCount holds k while it is read.
  bool RefreshPosition(platform::DeviceHandle& device, std::size_t k, DiskRows& rows);
  // Forgets what the scan learnt.
  void ForgetDisks() { kinds_ = {}; }

 private:
  DiskBuffers buffers_;
  std::array<DiskKind, kMaxDisks> kinds_{};  // by position
};
