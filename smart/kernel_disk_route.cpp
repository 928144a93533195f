// SPDX-License-Identifier: Apache-2.0
#include "smart/kernel_disk_route.h"

#include <algorithm>

#include "settings/log.h"
#include "smart/disk_rows.h"
#include "smart/service_notice.h"

std::unique_ptr<KernelDiskRoute> KernelDiskRoute::Find(bool giveNotice) {
  std::vector<KernelDisk> disks = FindKernelDisks();
  const bool anyReported =
      std::any_of(disks.begin(), disks.end(), [](const KernelDisk& d) { return !d.temperatureFile.empty(); });
  // The disk that could not be opened is one of them; without any, it has no route.
  const bool allReported = !disks.empty() && std::all_of(disks.begin(), disks.end(), [](const KernelDisk& d) {
    return !d.temperatureFile.empty();
  });
  if (giveNotice && !allReported) GiveServiceNotice();
  if (!anyReported) return nullptr;
  std::string names;
  for (const KernelDisk& disk : disks) {
    if (!disk.temperatureFile.empty()) names += " " + disk.block;
  }
  LogWrite("Disk temperatures from the kernel:" + names);
  auto route = std::make_unique<KernelDiskRoute>();
  route->disks_ = std::move(disks);
  return route;
}

bool KernelDiskRoute::Scan(DiskRows& rows) {
  bool result = false;
  for (std::size_t n = 0; n < disks_.size() && DiskList.DiskCount < kMaxDisks; ++n) {
    const KernelDisk& disk = disks_[n];
    if (disk.temperatureFile.empty()) continue;
    const auto celsius = ReadKernelTemperature(disk.temperatureFile);
    if (!celsius) continue;
    const std::size_t position = DiskList.DiskCount;
    rows.SetTexts(position, disk.texts);
    files_[position] = disk.temperatureFile;
    rows.Store(position, *celsius);
    rows.Add(static_cast<std::uint8_t>(n), disk.bus);
    result = true;
  }
  return result;
}

bool KernelDiskRoute::Refresh(DiskRows& rows) {
  bool result = false;
  for (std::size_t k = 0; k < rows.DriveCountInRange(); ++k) {
    const auto celsius = ReadKernelTemperature(files_[k]);
    if (!celsius) continue;
    rows.Store(k, *celsius);
    result = true;
  }
  return result;
}

void KernelDiskRoute::Close() {
  disks_.clear();
  files_ = {};
}
