#pragma once

#include <memory>

#include "platform/device.h"

namespace platform {

// The machine's own disks: "\\.\PhysicalDriveN" is the N-th disk block device
// (see DiskNameForDrive), its SMART requests sent as ATA PASS-THROUGH (16)
// through SG_IO. "\\.\SMARTVSD" is never present.
std::unique_ptr<DeviceBackend> MakeLinuxDiskBackend();

}  // namespace platform
