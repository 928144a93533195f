// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "smartcmd/sysdata.h"

// The monitor's disks: how many were found, the temperature at each
// position (with its slot's correction), the texts of each disk and the drive
// numbers. Exactly the layout of the service's sysdata record, because the
// service route reads the registry value straight into it. Zero at start.
using TDiskList = SysData;
extern TDiskList DiskList;
