// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>

#include "platform/device.h"
#include "smart/command_route.h"

// The direct route: the monitor opens "\\.\PhysicalDriveN" itself. The handle
// of every disk the scan found stays open for its refreshes until Close.
class DirectRoute final : public CommandRoute {
 public:
  // Whether the first drive can be opened; the platform's last error says why not.
  static bool Usable();

  SmartRouteKind Kind() const override { return SmartRouteKind::kDirect; }
  bool Scan(DiskRows& rows) override;
  bool Refresh(DiskRows& rows) override;
  void Close() override;

  bool DriveOpen(std::size_t drive) const { return drive < kMaxDisks && drives_[drive].IsOpen(); }

 private:
  std::array<platform::DeviceHandle, kMaxDisks> drives_;  // by drive number
};
