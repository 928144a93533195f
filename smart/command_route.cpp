// SPDX-License-Identifier: Apache-2.0
#include "smart/command_route.h"

#include "smartcmd/smart_command.h"

bool CommandRoute::ReadNewDisk(platform::DeviceHandle& device, std::uint8_t drive, DiskRows& rows) {
  const std::size_t position = DiskList.DiskCount;
  const DriveScan scan = ScanDrive(device, drive, kMonitorLengths, buffers_);
  if (!scan.identified) return false;
  rows.SetTexts(position, scan.texts);
  kinds_[position] = scan.kind;
  if (scan.temperature) {
    rows.Store(position, *scan.temperature);
  } else {
    DiskList.DiskTemp[position] = kNoDiskTemperature;
  }
  return true;
}

void CommandRoute::AddDisk(std::uint8_t drive, DiskRows& rows) {
  rows.Add(drive, kinds_[DiskList.DiskCount].bus);
}

bool CommandRoute::RefreshPosition(platform::DeviceHandle& device, std::size_t k, DiskRows& rows) {
  DiskList.DiskCount = static_cast<std::uint8_t>(k);
  const std::uint8_t drive = DiskList.DriveNumber[k];
  const auto celsius = ReadDriveTemperature(device, drive, kinds_[k], kMonitorLengths, buffers_);
  if (!celsius) return false;
  rows.Store(k, *celsius);
  return true;
}
