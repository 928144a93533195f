// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include "smartcmd/sysdata.h"

// The board of a current machine: two SATA disks, then two NVMe drives, each
// with the temperature the kernel reports. FLASH-TWO is in power state 4 (non-
// operational) at its third power query.
inline constexpr const char* kMixedDisks = R"([
  {"drive": 0, "model": "SATA-ZERO", "serial": "SA0", "firmware": "SAFW0", "temperature": [31, 32, 33],
   "kernelTemperature": 30},
  {"drive": 1, "model": "SATA-ONE", "serial": "SA1", "firmware": "SAFW1", "temperature": [34, 35, 36],
   "kernelTemperature": 34},
  {"drive": 2, "bus": "nvme", "model": "FLASH-TWO", "serial": "NV2", "firmware": "NVFW2",
   "temperature": [40, 41, 42], "powerState": [0, 0, 4, 0], "kernelTemperature": 40},
  {"drive": 3, "bus": "nvme", "model": "FLASH-THREE", "serial": "NV3", "firmware": "NVFW3",
   "temperature": [50, 51, 52], "kernelTemperature": 51}
])";

// The scan of that board through the disks themselves (direct or service):
// positions in drive order, the texts of IDENTIFY, NVMe at positions 2 and 3.
inline void ExpectMixedScan(const SysData& disks) {
  ASSERT_EQ(disks.DiskCount, 4);
  ASSERT_EQ(disks.DriveCount, 4);
  const char* models[] = {"SATA-ZERO", "SATA-ONE", "FLASH-TWO", "FLASH-THREE"};
  const char* serials[] = {"SA0", "SA1", "NV2", "NV3"};
  const char* firmware[] = {"SAFW0", "SAFW1", "NVFW2", "NVFW3"};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(disks.DriveNumber[k], k);
    EXPECT_EQ(disks.DiskModel[k].Text(), models[k]);
    EXPECT_EQ(disks.DiskSerial[k].Text(), serials[k]);
    EXPECT_EQ(disks.DiskFirmware[k].Text(), firmware[k]);
  }
  EXPECT_EQ(disks.NvmeDisks, 0x0C);
}

// The same board through the kernel: the same positions, the texts sysfs
// gives (a SATA disk's revision is the last four of its eight firmware
// characters, "SAFW0   " giving "0"), the kernel's readings.
inline void ExpectMixedKernelScan(const SysData& disks) {
  ASSERT_EQ(disks.DiskCount, 4);
  const char* firmware[] = {"0", "1", "NVFW2", "NVFW3"};
  const std::int32_t temps[] = {30, 34, 40, 51};
  const char* models[] = {"SATA-ZERO", "SATA-ONE", "FLASH-TWO", "FLASH-THREE"};
  const char* serials[] = {"SA0", "SA1", "NV2", "NV3"};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(disks.DriveNumber[k], k);
    EXPECT_EQ(disks.DiskModel[k].Text(), models[k]);
    EXPECT_EQ(disks.DiskSerial[k].Text(), serials[k]);
    EXPECT_EQ(disks.DiskFirmware[k].Text(), firmware[k]);
    EXPECT_EQ(disks.DiskTemp[k], temps[k]);
  }
  EXPECT_EQ(disks.NvmeDisks, 0x0C);
}
