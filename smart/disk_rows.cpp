// SPDX-License-Identifier: Apache-2.0
#include "smart/disk_rows.h"

#include "settings/correction.h"
#include "settings/param.h"

TDiskList DiskList;

std::int32_t CorrectedDiskTemp(std::int32_t reading, std::size_t position) {
  if (!HasDiskTemperature(reading)) return reading;
  return CorrectedTemp(reading, Param.Slots[kSlotHd0 + position].Correction);
}

void DiskRows::BeginScan() {
  renewed_ = {};
  DiskList.DriveCount = 0;
  DiskList.DiskCount = 0;
  DiskList.NvmeDisks = 0;
}

void DiskRows::Store(std::size_t position, std::int32_t celsius) {
  DiskList.DiskTemp[position] = CorrectedDiskTemp(celsius, position);
  renewed_[position] = true;
}

void DiskRows::StoreFromService(std::size_t position, std::int32_t celsius) {
  DiskList.DiskTemp[position] = CorrectedDiskTemp(celsius, position);
  renewed_[position] = HasDiskTemperature(celsius);
}

void DiskRows::SetTexts(std::size_t position, const IdentifyStrings& texts) {
  DiskList.DiskModel[position].Set(texts.model);
  DiskList.DiskSerial[position].Set(texts.serial);
  DiskList.DiskFirmware[position].Set(texts.firmware);
}

void DiskRows::Add(std::uint8_t drive, platform::DiskBus bus) {
  const auto bit = static_cast<std::uint8_t>(1u << DiskList.DiskCount);
  DiskList.NvmeDisks = static_cast<std::uint8_t>(bus == platform::DiskBus::kNvme ? DiskList.NvmeDisks | bit
                                                                                 : DiskList.NvmeDisks & ~bit);
  DiskList.DriveNumber[DiskList.DriveCount] = drive;
  ++DiskList.DriveCount;
  ++DiskList.DiskCount;
}

std::size_t DiskRows::DriveCountInRange() const {
  return DiskList.DriveCount < kMaxDisks ? DiskList.DriveCount : kMaxDisks;
}

std::uint8_t DiskRows::Stale() const {
  std::uint8_t stale = 0;
  for (std::size_t k = 0; k < kMaxDisks; ++k) {
    if (!renewed_[k]) stale = static_cast<std::uint8_t>(stale | (1u << k));
  }
  return stale;
}
