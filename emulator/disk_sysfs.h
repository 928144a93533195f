// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "emulator/ata_disk.h"

// The board's disks as the kernel shows them in sysfs, laid out in a folder
// that stands for /sys: a block device per disk (ATA disks sda, sdb, … and
// NVMe drives nvme0n1, nvme1n1, … each in drive order), its device's model,
// serial and firmware files as the kernel gives them, and for a disk with a
// kernelTemperature its hwmon device (drivetemp for ATA, nvme for NVMe) under
// class/hwmon, numbered with the numbers the devices already there left free.
namespace emulator {

// Lays the tree out under root (which must exist); false with the reason.
bool LayOutDiskSysfs(const std::string& root, const std::vector<DiskConfig>& disks, std::string& error);

// Lays the disks out in the sysfs tree the board made for its other kernel
// devices, when the sysfs root is one (not /sys) and holds no disks yet; else
// a fresh temporary tree of the disks becomes the sysfs root, removed when it
// is replaced or when the process that made it ends.
void InstallDiskSysfs(const std::vector<DiskConfig>& disks);
// Removes the temporary tree of the disks; the sysfs root goes back to the
// environment's when it was that tree.
void RemoveDiskSysfs();

}  // namespace emulator
