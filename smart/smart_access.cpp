#include "smart/smart_access.h"

#include <array>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/device.h"
#include "platform/last_error.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "platform/sleep.h"
#include "platform/system.h"
#include "platform/trust.h"
#include "settings/correction.h"
#include "settings/log.h"
#include "settings/param.h"
#include "smart/service_notice.h"
#include "smart/service_refresh.h"
#include "smartcmd/identify.h"
#include "smartcmd/smart_command.h"

TDiskList DiskList;
SmartRouteKind SmartRoute = SmartRouteKind::kNone;

namespace {

constexpr std::uint32_t kServiceAccess = platform::kServiceQueryStatus | platform::kServiceUserDefinedControl;
static_assert(kServiceAccess == 0x0104);
// The system directory query's buffer holds 255 characters with the final NUL.
constexpr std::size_t kSystemDirBuffer = 255;
constexpr unsigned kRefreshWaitMs = 100;
// How long the monitor waits for the service: the scan at start may take the
// disks' time; a refresh comes from the window's timer and must not hold it.
constexpr int kScanTimeoutMs = 5000;
constexpr int kRefreshTimeoutMs = 1000;

// What the monitor keeps for the run.
struct SmartHandles {
  platform::ServiceHandle service;
  platform::DeviceHandle driver;
  std::array<platform::DeviceHandle, kMaxDisks> drives;  // by drive number
  std::string installDir;
};

SmartHandles& Kept() {
  static SmartHandles handles;
  return handles;
}

// One request and one answer buffer serve every command of the monitor.
SmartBuffers& Buffers() {
  static SmartBuffers buffers;
  return buffers;
}

// The temperature plus the disk slot's correction.
std::int32_t Corrected(std::int32_t reading, std::size_t position) {
  return CorrectedTemp(reading, Param.Slots[kSlotHd0 + position].Correction);
}

// The positions whose temperature the last scan or refresh read.
std::array<bool, kMaxDisks>& Renewed() {
  static std::array<bool, kMaxDisks> renewed{};
  return renewed;
}

// A temperature just read from the disk at a position.
void StoreReading(std::size_t position, std::int32_t celsius) {
  DiskList.DiskTemp[position] = Corrected(celsius, position);
  Renewed()[position] = true;
}

// ENABLE, IDENTIFY (its texts go to position), READ DATA and the temperature
// attribute, through the handle; false as soon as one of them fails.
bool ReadNewDisk(platform::DeviceHandle& device, std::uint8_t drive, std::size_t position) {
  SmartBuffers& buffers = Buffers();
  if (!SmartCommand(device, SmartOp::kEnable, drive, kMonitorLengths, buffers)) return false;
  if (!SmartCommand(device, SmartOp::kIdentify, drive, kMonitorLengths, buffers)) return false;
  const IdentifyStrings texts = ReadIdentifyStrings(buffers.Data());
  DiskList.DiskModel[position].Set(texts.model);
  DiskList.DiskSerial[position].Set(texts.serial);
  DiskList.DiskFirmware[position].Set(texts.firmware);
  if (!SmartCommand(device, SmartOp::kReadData, drive, kMonitorLengths, buffers)) return false;
  const auto celsius = FindTemperature(buffers.Data());
  if (!celsius) return false;
  StoreReading(position, *celsius);
  return true;
}

// The disk at a position was found on a drive number.
void AddDisk(std::uint8_t drive) {
  DiskList.DriveNumber[DiskList.DriveCount] = drive;
  ++DiskList.DriveCount;
  ++DiskList.DiskCount;
}

// READ DATA for the disk at position k; true when its temperature was renewed.
bool RefreshPosition(platform::DeviceHandle& device, std::size_t k) {
  DiskList.DiskCount = static_cast<std::uint8_t>(k);
  const std::uint8_t drive = DiskList.DriveNumber[k];
  SmartBuffers& buffers = Buffers();
  if (!SmartCommand(device, SmartOp::kReadData, drive, kMonitorLengths, buffers)) return false;
  const auto celsius = FindTemperature(buffers.Data());
  if (!celsius) return false;
  StoreReading(k, *celsius);
  return true;
}

std::size_t DriveCountInRange() {
  return DiskList.DriveCount < kMaxDisks ? DiskList.DriveCount : kMaxDisks;
}

bool InitDriverRoute() {
  SmartHandles& kept = Kept();
  if (!kept.driver.Open(platform::kSmartVsdName)) {
    std::string systemDir = platform::SystemDirectory();
    if (systemDir.size() >= kSystemDirBuffer) systemDir.clear();  // does not fit the buffer
    const std::string source = kept.installDir + "\\drv\\smartvsd.vxd";
    const std::string dest = systemDir + "\\iosubsys\\smartvsd.vxd";
    bool copied = false;
    // Root writes there: never into a folder another user can change.
    if (!systemDir.empty() && platform::RootMayTrust(platform::ToNativePath(systemDir + "\\iosubsys"))) {
      // The system's folders exist on any installed machine; a fresh root gets them here.
      const std::filesystem::path to = platform::ToNativePath(dest);
      platform::MakeSharedFolder(to.parent_path().string());
      std::error_code ec;
      copied = std::filesystem::copy_file(platform::ToNativePath(source), to,
                                          std::filesystem::copy_options::overwrite_existing, ec) &&
               !ec;
    }
    if (!copied) {
      platform::ShowMessageBox(kApplicationTitle, "Copy Error!\n\rSource : " + source + "\n\rDest : " + dest,
                               platform::MessageBoxIcon::kWarning);
      return false;
    }
    if (!kept.driver.Open(platform::kSmartVsdName)) return false;
  }
  SmartRoute = SmartRouteKind::kDriver;
  return true;
}

bool InitServiceRoute() {
  platform::ServiceManager scm;
  if (!scm.Open(platform::kScManagerConnect)) return false;
  LogWrite("Connect SCM OK");
  platform::ServiceHandle service = scm.OpenService(kSmartServiceName, kServiceAccess);
  scm.Close();
  if (!service.IsOpen()) {
    LogWrite("No service detected. SVC name=(corvanesvc)");
    GiveServiceNotice();
    return false;
  }
  platform::ServiceStatus status;
  if (!service.QueryStatus(status)) {
    LogWrite("Error QueryServiceStatus");
    service.Close();
    // A service that did not answer in time is there: no notice to install it.
    if (platform::GetLastError() != platform::kErrorServiceRequestTimeout) GiveServiceNotice();
    return false;
  }
  if (status.dwCurrentState != platform::kServiceRunning) {
    LogWrite("Error Service not running");
    service.Close();
    GiveServiceNotice();
    return false;
  }
  LogWrite("Service detected");
  Kept().service = std::move(service);
  SmartRoute = SmartRouteKind::kService;
  return true;
}

}  // namespace

bool InitSmart(const std::string& installDir) {
  CloseSmart();
  SmartRoute = SmartRouteKind::kNone;
  Kept().installDir = installDir;

  platform::OsVersionInfo version;
  version.dwOSVersionInfoSize = sizeof version;
  platform::GetOsVersion(version);
  if (version.dwPlatformId != platform::kPlatformWin32Nt) return InitDriverRoute();

  platform::DeviceHandle first;
  if (first.Open(platform::PhysicalDriveName(0))) {
    LogWrite("Direct access allowed");
    first.Close();
    SmartRoute = SmartRouteKind::kDirect;
    return true;
  }
  LogWrite("No direct access to disk");
  if (platform::GetLastError() != platform::kErrorAccessDenied) return false;
  return InitServiceRoute();
}

bool ScanDisks() {
  Renewed() = {};
  DiskList.DriveCount = 0;
  DiskList.DiskCount = 0;
  bool result = false;
  SmartHandles& kept = Kept();
  switch (SmartRoute) {
    case SmartRouteKind::kDriver:
      // This driver answers for one disk only: the scan stops at the first.
      for (std::uint8_t n = 0; n < kMaxDisks; ++n) {
        if (!ReadNewDisk(kept.driver, n, DiskList.DiskCount)) continue;
        AddDisk(n);
        result = true;
        break;
      }
      break;
    case SmartRouteKind::kService: {
      platform::ServiceStatus status;
      std::vector<std::uint8_t> answer;
      kept.service.SetTimeoutMs(kScanTimeoutMs);
      if (!kept.service.Control(kSmartServiceScan, status, &answer)) {
        platform::ShowMessageBox(kApplicationTitle, std::to_string(platform::GetLastError()),
                                 platform::MessageBoxIcon::kNone);
        return false;
      }
      std::vector<std::uint8_t> bytes;
      result = ServiceAnswer(answer, kSysDataScanLength, bytes);
      if (result) ApplyServiceRecord(bytes);
      break;
    }
    case SmartRouteKind::kDirect:
      for (std::uint8_t n = 0; n < kMaxDisks; ++n) {
        platform::DeviceHandle device;
        if (!device.Open(platform::PhysicalDriveName(n))) continue;
        if (!ReadNewDisk(device, n, DiskList.DiskCount)) continue;  // closed on leaving
        kept.drives[n] = std::move(device);
        AddDisk(n);
        result = true;
      }
      break;
    case SmartRouteKind::kNone:
      break;
  }
  return result;
}

bool RefreshDisks() {
  Renewed() = {};
  if (DiskList.DriveCount == 0) return false;
  bool result = false;
  SmartHandles& kept = Kept();
  switch (SmartRoute) {
    case SmartRouteKind::kService:
      // A refresh already out on another thread is waited for and taken
      // rather than sending a second one.
      if (ServiceRefreshInFlight()) return FinishServiceRefresh();
      result = ApplyServiceRefresh(ServiceRefreshExchange()());
      break;
    case SmartRouteKind::kDriver:
    case SmartRouteKind::kDirect: {
      const std::size_t count = DriveCountInRange();
      for (std::size_t k = 0; k < count; ++k) {
        platform::DeviceHandle* device = &kept.driver;
        if (SmartRoute == SmartRouteKind::kDirect) {
          const std::uint8_t drive = DiskList.DriveNumber[k];
          if (drive >= kMaxDisks) continue;
          device = &kept.drives[drive];
        }
        if (RefreshPosition(*device, k)) result = true;
      }
      DiskList.DiskCount = DiskList.DriveCount;
      break;
    }
    case SmartRouteKind::kNone:
      break;
  }
  return result;
}

void CloseSmart() {
  // A refresh out on another thread ends before the handle it was given goes.
  DropServiceRefresh();
  SmartHandles& kept = Kept();
  kept.service.Close();
  kept.driver.Close();
  for (platform::DeviceHandle& drive : kept.drives) drive.Close();
}

std::function<ServiceRefreshReply()> ServiceRefreshExchange() {
  // The exchange holds its own copy of the handle: it shares nothing with the
  // caller's thread while it waits.
  platform::ServiceHandle service = Kept().service;
  service.SetTimeoutMs(kRefreshTimeoutMs);
  return [service]() mutable {
    ServiceRefreshReply reply;
    platform::ServiceStatus status;
    reply.answered = service.Control(kSmartServiceRefresh, status, &reply.answer);
    // Without bytes handed over, the service leaves its answer in the registry.
    if (reply.answered && reply.answer.empty()) platform::SleepMs(kRefreshWaitMs);
    return reply;
  };
}

bool ApplyServiceRefresh(const ServiceRefreshReply& reply) {
  Renewed() = {};
  if (!reply.answered || DiskList.DriveCount == 0) return false;
  std::vector<std::uint8_t> bytes;
  if (!ServiceAnswer(reply.answer, kSysDataRefreshLength, bytes)) return false;
  MergeServiceRefresh(bytes);
  return true;
}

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

bool ReadServiceRecord(std::size_t capacity) {
  std::vector<std::uint8_t> bytes;
  if (!ServiceAnswer({}, capacity, bytes)) return false;
  ApplyServiceRecord(bytes);
  return true;
}

void ApplyServiceRecord(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  ReadSysData(DiskList, bytes);
  // The service sends raw readings: each temperature the value carried gets
  // its correction once.
  for (std::size_t i = 0; i < kMaxDisks; ++i) {
    if (bytes.size() >= kSysDataDiskTempOffset + 4 * (i + 1)) {
      DiskList.DiskTemp[i] = Corrected(DiskList.DiskTemp[i], i);
      Renewed()[i] = true;
    }
  }
}

void MergeServiceRefresh(std::span<const std::uint8_t> bytes) {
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
      DiskList.DiskTemp[k] = Corrected(renewed.DiskTemp[j], k);
      Renewed()[k] = true;
      break;
    }
  }
}

std::uint8_t StaleDiskPositions() {
  std::uint8_t stale = 0;
  for (std::size_t k = 0; k < kMaxDisks; ++k) {
    if (!Renewed()[k]) stale = static_cast<std::uint8_t>(stale | (1u << k));
  }
  return stale;
}

bool ServiceHandleKept() {
  return Kept().service.IsOpen();
}

bool DriverHandleOpen() {
  return Kept().driver.IsOpen();
}

bool DriveHandleOpen(std::size_t drive) {
  return drive < kMaxDisks && Kept().drives[drive].IsOpen();
}
