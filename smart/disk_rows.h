// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/device.h"
#include "smart/disklist.h"
#include "smartcmd/identify.h"

// The rows of DiskList as the routes write them, and which positions the last
// scan or refresh renewed. Every temperature stored here carries its disk
// slot's correction exactly once: it is added when the temperature is read,
// never to one kept from an earlier read.
class DiskRows {
 public:
  // Before a scan: no disk, no NVMe drive, nothing renewed.
  void BeginScan();
  // Before a refresh: nothing renewed yet.
  void BeginRefresh() { renewed_ = {}; }

  // A temperature just read from the disk at a position, corrected here.
  void Store(std::size_t position, std::int32_t celsius);
  // A temperature the service read (raw): corrected; renewed when it is one.
  void StoreFromService(std::size_t position, std::int32_t celsius);
  // The texts of the disk at a position.
  void SetTexts(std::size_t position, const IdentifyStrings& texts);
  // The disk at position DiskCount, on a bus, was found on a drive number.
  void Add(std::uint8_t drive, platform::DiskBus bus);
  // DriveCount, at most kMaxDisks.
  std::size_t DriveCountInRange() const;

  // The positions not renewed, bit k for position k.
  std::uint8_t Stale() const;

 private:
  std::array<bool, kMaxDisks> renewed_{};
};

// The temperature plus the disk slot's correction; a disk without one stays without.
std::int32_t CorrectedDiskTemp(std::int32_t reading, std::size_t position);
