// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "smart/disk_route.h"
#include "smart/disklist.h"
#include "smart/kernel_disks.h"

// The kernel route: no disk can be opened and the service cannot be used, so
// the disks whose temperature the kernel reports are read from sysfs
// (smart/kernel_disks.h).
class KernelDiskRoute final : public DiskRoute {
 public:
  // The route over the machine's disks; null when the kernel reports no disk
  // temperature. With giveNotice, the service notice comes when some disk has
  // no route at all.
  static std::unique_ptr<KernelDiskRoute> Find(bool giveNotice);

  SmartRouteKind Kind() const override { return SmartRouteKind::kKernel; }
  bool Scan(DiskRows& rows) override;
  bool Refresh(DiskRows& rows) override;
  void Close() override;

 private:
  std::vector<KernelDisk> disks_;             // in drive order
  std::array<std::string, kMaxDisks> files_;  // the temperature files, by position
};
