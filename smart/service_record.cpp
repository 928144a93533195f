// SPDX-License-Identifier: Apache-2.0
#include "smart/service_record.h"

#include <array>

#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/winerror.h"
#include "smart/disk_route.h"
#include "smart/disk_rows.h"

bool ServiceAnswer(const std::vector<std::uint8_t>& handed, std::size_t capacity,
                   std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  platform::WinError err = platform::kErrorSuccess;
  if (!handed.empty()) {
    if (handed.size() > capacity) err = platform::kErrorMoreData;
    if (err == platform::kErrorSuccess) bytes = handed;
  } else {
    platform::RegistryKey key;
    if (key.Open(kSysDataKey, false, false) != platform::kErrorSuccess) return true;
    err = key.ReadBinary(kSysDataValue, bytes, capacity);
    if (err != platform::kErrorSuccess) bytes.clear();
  }
  if (err == platform::kErrorMoreData || err == platform::kErrorInvalidDatatype) {
    platform::ShowMessageBox(kApplicationTitle, kSysDataTypeError, platform::MessageBoxIcon::kError);
    return false;
  }
  return true;
}

void ApplyServiceRecord(std::span<const std::uint8_t> bytes, DiskRows& rows) {
  if (bytes.empty()) return;
  ReadSysData(DiskList, bytes);
  // The service sends raw readings: each temperature the value carried gets
  // its correction once.
  for (std::size_t i = 0; i < kMaxDisks; ++i) {
    if (bytes.size() >= kSysDataDiskTempOffset + 4 * (i + 1)) rows.StoreFromService(i, DiskList.DiskTemp[i]);
  }
}

void MergeServiceRefresh(std::span<const std::uint8_t> bytes, DiskRows& rows) {
  SysData renewed;
  ReadSysData(renewed, bytes);
  // Only the positions whose temperature and texts the bytes carry can be matched.
  std::size_t carried = 0;
  while (carried < renewed.DiskCount && bytes.size() >= kSysDataFirmwareOffset + 9 * (carried + 1)) ++carried;
  std::array<bool, kMaxDisks> taken{};
  const std::size_t own = DiskList.DiskCount < kMaxDisks ? DiskList.DiskCount : kMaxDisks;
  for (std::size_t k = 0; k < own; ++k) {
    for (std::size_t j = 0; j < carried; ++j) {
      if (taken[j] || renewed.DiskModel[j].Text() != DiskList.DiskModel[k].Text() ||
          renewed.DiskSerial[j].Text() != DiskList.DiskSerial[k].Text() ||
          renewed.DiskFirmware[j].Text() != DiskList.DiskFirmware[k].Text()) {
        continue;
      }
      taken[j] = true;
      // The service has no temperature of this disk (yet): the row keeps what it shows.
      if (HasDiskTemperature(renewed.DiskTemp[j])) rows.Store(k, renewed.DiskTemp[j]);
      break;
    }
  }
}
