// SPDX-License-Identifier: Apache-2.0
#include "corvanesvc/smart_service.h"

#include <cstdio>
#include <string>

#include "platform/beep.h"
#include "platform/device.h"
#include "platform/registry.h"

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
  record_.NvmeDisks = 0;
  for (unsigned n = 0; n < kMaxDisks; ++n) {
    platform::DeviceHandle disk;
    if (!disk.Open(platform::PhysicalDriveName(n))) continue;
    const auto drive = static_cast<std::uint8_t>(n);
    const DriveScan scan = ScanDrive(disk, drive, kServiceLengths, buffers_);
    if (!scan.identified) continue;
    const std::size_t at = record_.DiskCount;
    record_.DiskModel[at].Set(scan.texts.model);
    record_.DiskSerial[at].Set(scan.texts.serial);
    record_.DiskFirmware[at].Set(scan.texts.firmware);
    // Listed with or without a temperature: a refresh may still bring one.
    record_.DiskTemp[at] = scan.temperature ? *scan.temperature : kNoDiskTemperature;
    kinds_[at] = scan.kind;
    if (scan.kind.bus == platform::DiskBus::kNvme) record_.NvmeDisks |= static_cast<std::uint8_t>(1u << at);
    record_.DriveNumber[record_.DriveCount] = drive;
    ++record_.DriveCount;
    ++record_.DiskCount;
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
    if (const auto temperature = ReadDriveTemperature(disk, drive, kinds_[k], kServiceLengths, buffers_)) {
      record_.DiskTemp[k] = *temperature;
    }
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

platform::ServiceDefinition SmartServiceDefinition(Tcorvanesvc& service) {
  platform::ServiceDefinition definition;
  definition.name = std::string(kSmartServiceName);
  definition.userCodes = {kSmartServiceScan, kSmartServiceRefresh, kSmartServiceBeep};
  // Started by systemd on demand, it ends when no monitor has asked for longer
  // than the longest disk interval (1200 s), so a running monitor's refreshes
  // keep the disks of its scan.
  definition.idleExitMs = 30 * 60 * 1000;
  definition.handler = [&service](platform::ControlCall& call) {
    call.answer = service.Control(call.control, call.senderUid);
  };
  return definition;
}
