// SPDX-License-Identifier: Apache-2.0
#include "smart/smart_access.h"

#include <vector>

#include "smart/disk_access.h"

SmartRouteKind SmartRoute() {
  return MonitorDisks().Route();
}

bool InitSmart(const std::string& installDir) {
  return MonitorDisks().Init(installDir);
}

bool ScanDisks() {
  return MonitorDisks().Scan();
}

bool RefreshDisks() {
  return MonitorDisks().Refresh();
}

std::uint8_t StaleDiskPositions() {
  return MonitorDisks().Rows().Stale();
}

void CloseSmart() {
  MonitorDisks().Close();
}

bool ReadServiceRecord(std::size_t capacity) {
  std::vector<std::uint8_t> bytes;
  if (!ServiceAnswer({}, capacity, bytes)) return false;
  ApplyServiceRecord(bytes, MonitorDisks().Rows());
  return true;
}

void MergeServiceRefresh(std::span<const std::uint8_t> bytes) {
  MergeServiceRefresh(bytes, MonitorDisks().Rows());
}

bool ServiceHandleKept() {
  return MonitorDisks().ServiceHandleKept();
}

bool DriverHandleOpen() {
  return MonitorDisks().DriverHandleOpen();
}

bool DriveHandleOpen(std::size_t drive) {
  return MonitorDisks().DriveHandleOpen(drive);
}

platform::DiskBus DiskBusAt(std::size_t position) {
  return position < kMaxDisks && (DiskList.NvmeDisks >> position) & 1u ? platform::DiskBus::kNvme
                                                                       : platform::DiskBus::kAta;
}

std::string_view DiskBusName(platform::DiskBus bus) {
  return bus == platform::DiskBus::kNvme ? "NVMe" : "ATA";
}

std::string_view SmartRouteName(SmartRouteKind route) {
  switch (route) {
    case SmartRouteKind::kDirect:
      return "direct";
    case SmartRouteKind::kService:
      return "service";
    case SmartRouteKind::kDriver:
      return "driver";
    case SmartRouteKind::kKernel:
      return "kernel";
    case SmartRouteKind::kNone:
      break;
  }
  return "none";
}
