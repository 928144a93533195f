// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "platform/device.h"

namespace platform {

// The machine's own disks: "\\.\PhysicalDriveN" is the N-th disk block device
// under the sysfs root (see DiskNameForDrive). An ATA disk's SMART requests go
// as ATA PASS-THROUGH (16) through SG_IO; an NVMe drive's admin commands
// through NVME_IOCTL_ADMIN_CMD on its controller. "\\.\SMARTVSD" is never present.
std::unique_ptr<DeviceBackend> MakeLinuxDiskBackend();

}  // namespace platform
