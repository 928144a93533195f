#include "corvanesvc/smart_service.h"

#include <cstdio>
#include <string>

#include "platform/beep.h"
#include "platform/device.h"
#include "platform/registry.h"
#include "smartcmd/identify.h"

void Tcorvanesvc::Control(std::uint32_t code) {
  switch (code) {
    case kSmartServiceScan:
      ServiceScan();
      break;
    case kSmartServiceRefresh:
      ServiceRefresh();
      break;
    case kSmartServiceBeep:
      platform::MessageBeep(0);
      break;
    default:
      break;
  }
}

void Tcorvanesvc::ServiceScan() {
  record_.DriveCount = 0;
  record_.DiskCount = 0;
  for (unsigned n = 0; n < kMaxDisks; ++n) {
    platform::DeviceHandle disk;
    if (!disk.Open(platform::PhysicalDriveName(n))) continue;
    const auto drive = static_cast<std::uint8_t>(n);
    if (!SmartCommand(disk, SmartOp::kEnable, drive, kServiceLengths, buffers_)) continue;
    if (!SmartCommand(disk, SmartOp::kIdentify, drive, kServiceLengths, buffers_)) continue;
    const IdentifyStrings texts = ReadIdentifyStrings(buffers_.Data());
    const std::size_t at = record_.DiskCount;
    record_.DiskModel[at].Set(texts.model);
    record_.DiskSerial[at].Set(texts.serial);
    record_.DiskFirmware[at].Set(texts.firmware);
    if (!SmartCommand(disk, SmartOp::kReadData, drive, kServiceLengths, buffers_)) continue;
    if (const auto temperature = FindTemperature(buffers_.Data())) {
      record_.DiskTemp[at] = *temperature;
      record_.DriveNumber[record_.DriveCount] = drive;
      ++record_.DriveCount;
      ++record_.DiskCount;
    }
  }
  WriteValue(kSysDataScanLength);
}

void Tcorvanesvc::ServiceRefresh() {
  const std::uint8_t diskCount = record_.DiskCount;
  for (std::size_t k = 0; k < record_.DriveCount && k < kMaxDisks; ++k) {
    record_.DiskCount = static_cast<std::uint8_t>(k);
    const std::uint8_t drive = record_.DriveNumber[k];
    platform::DeviceHandle disk;
    if (!disk.Open(platform::PhysicalDriveName(drive))) continue;
    if (!SmartCommand(disk, SmartOp::kReadData, drive, kServiceLengths, buffers_)) continue;
    if (const auto temperature = FindTemperature(buffers_.Data())) record_.DiskTemp[k] = *temperature;
  }
  record_.DiskCount = diskCount;
  WriteValue(kSysDataRefreshLength);
}

void Tcorvanesvc::WriteValue(std::size_t length) {
  const auto bytes = SerializeSysData(record_);
  platform::RegistryKey key;
  platform::WinError err = key.Open(kSysDataKey, true, true);
  if (err == platform::kErrorSuccess) err = key.WriteBinary(kSysDataValue, std::span(bytes.data(), length));
  if (err != platform::kErrorSuccess) {
    // The sender cannot be told; the service's log keeps the reason.
    std::fprintf(stderr, "corvanesvc: cannot write the registry value sysdata: error %u\n", err);
  }
}
