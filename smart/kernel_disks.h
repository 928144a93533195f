// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/device.h"
#include "smartcmd/identify.h"

// Disk temperatures the kernel reports to every user: the hwmon devices of the
// nvme driver and of drivetemp (SATA disks), matched to the block devices
// through sysfs (under the sysfs root, platform/sysfs.h).

struct KernelDisk {
  std::string block;  // the block device: "sda", "nvme0n1"
  platform::DiskBus bus = platform::DiskBus::kAta;
  std::string temperatureFile;  // its hwmon temperature file; empty when the kernel reports none
  IdentifyStrings texts;        // what sysfs gives: model, serial (VPD page 80h for SATA), firmware
};

// The disks of the machine in drive order, as "\\.\PhysicalDriveN" numbers
// them (platform/ata_passthrough.h), each with its temperature file when a
// disk hwmon device belongs to it.
std::vector<KernelDisk> FindKernelDisks();

// The temperature in a hwmon file (millidegrees), rounded to whole °C. Empty
// when the file cannot be read (the driver's EIO, ENODATA), holds no number,
// or a value outside -128 … 255 °C.
std::optional<std::int32_t> ReadKernelTemperature(const std::string& file);

// The serial number of a SCSI VPD page 80h as sysfs gives it (vpd_pg80).
std::string VpdSerial(const std::string& page);
