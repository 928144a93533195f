#include "corvanesvc/smart_service.h"

#include <cstdio>
#include <string>

#include "platform/beep.h"
#include "platform/device.h"
#include "platform/registry.h"
#include "smartcmd/identify.h"

std::vector<std::uint8_t> Tcorvanesvc::Control(std::uint32_t code, std::uint32_t senderUid) {
  switch (code) {
    case kSmartServiceScan:
      return MayReachDisks(code, senderUid) ? ServiceScan() : WriteValue(kSysDataScanLength);
    case kSmartServiceRefresh:
      return MayReachDisks(code, senderUid) ? ServiceRefresh() : WriteValue(kSysDataRefreshLength);
    case kSmartServiceBeep:
      platform::MessageBeep(0);
      return {};
    default:
      return {};
  }
}

bool Tcorvanesvc::MayReachDisks(std::uint32_t code, std::uint32_t senderUid) {
  if (senderUid == 0) return true;
  const Clock::time_point now = now_();
  const auto interval = code == kSmartServiceScan ? kScanInterval : kRefreshInterval;
  const auto key = std::make_pair(code, senderUid);
  const auto last = lastReached_.find(key);
  if (last != lastReached_.end() && now - last->second < interval) return false;
  // Entries older than the longest interval can go; the map stays small.
  std::erase_if(lastReached_, [&](const auto& entry) { return now - entry.second >= kScanInterval; });
  lastReached_[key] = now;
  return true;
}

std::vector<std::uint8_t> Tcorvanesvc::ServiceScan() {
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
  return WriteValue(kSysDataScanLength);
}

std::vector<std::uint8_t> Tcorvanesvc::ServiceRefresh() {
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
  return WriteValue(kSysDataRefreshLength);
}

std::vector<std::uint8_t> Tcorvanesvc::WriteValue(std::size_t length) {
  const auto record = SerializeSysData(record_);
  std::vector<std::uint8_t> bytes(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length));
  platform::RegistryKey key;
  platform::WinError err = key.Open(kSysDataKey, true, true);
  if (err == platform::kErrorSuccess) err = key.WriteBinary(kSysDataValue, bytes);
  if (err != platform::kErrorSuccess) {
    // The sender cannot be told; the service's log keeps the reason.
    std::fprintf(stderr, "corvanesvc: cannot write the registry value sysdata: error %u\n", err);
  }
  return bytes;
}
