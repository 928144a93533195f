#include "smart/smart_access.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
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
#include "smart/service_start.h"
#include "smartcmd/identify.h"
#include "smartcmd/smart_command.h"

// Disks of either bus, and the temperatures the kernel reports.
#include "smart/kernel_disks.h"
#include "smartcmd/disk_reader.h"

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
  std::array<DiskKind, kMaxDisks> kinds;                 // by position
  std::vector<KernelDisk> kernel;                        // the kernel route's disks, in drive order
  std::array<std::string, kMaxDisks> kernelFiles;        // their temperature files, by position
  std::string installDir;
};

SmartHandles& Kept() {
  static SmartHandles handles;
  return handles;
}

// One request and one answer buffer of each command set serve every command of the monitor.
DiskBuffers& Buffers() {
  static DiskBuffers buffers;
  return buffers;
}

// The temperature plus the disk slot's correction; a disk without one stays without.
std::int32_t Corrected(std::int32_t reading, std::size_t position) {
  if (!HasDiskTemperature(reading)) return reading;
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

// The scan of one drive through the handle: true when it identified itself,
// with its texts and temperature at position; a disk that gave no temperature
// is listed without one (a refresh may still bring one).
bool ReadNewDisk(platform::DeviceHandle& device, std::uint8_t drive, std::size_t position) {
  const DriveScan scan = ScanDrive(device, drive, kMonitorLengths, Buffers());
  if (!scan.identified) return false;
  DiskList.DiskModel[position].Set(scan.texts.model);
  DiskList.DiskSerial[position].Set(scan.texts.serial);
  DiskList.DiskFirmware[position].Set(scan.texts.firmware);
  Kept().kinds[position] = scan.kind;
  if (scan.temperature) {
    StoreReading(position, *scan.temperature);
  } else {
    DiskList.DiskTemp[position] = kNoDiskTemperature;
  }
  return true;
}

// Marks the bus of the disk at a position in DiskList.
void SetBus(std::size_t position, platform::DiskBus bus) {
  const auto bit = static_cast<std::uint8_t>(1u << position);
  DiskList.NvmeDisks = static_cast<std::uint8_t>(bus == platform::DiskBus::kNvme ? DiskList.NvmeDisks | bit
                                                                                 : DiskList.NvmeDisks & ~bit);
}

// The disk at a position was found on a drive number.
void AddDisk(std::uint8_t drive) {
  SetBus(DiskList.DiskCount, Kept().kinds[DiskList.DiskCount].bus);
  DiskList.DriveNumber[DiskList.DriveCount] = drive;
  ++DiskList.DriveCount;
  ++DiskList.DiskCount;
}

// A new temperature for the disk at position k; true when it was renewed.
bool RefreshPosition(platform::DeviceHandle& device, std::size_t k) {
  DiskList.DiskCount = static_cast<std::uint8_t>(k);
  const std::uint8_t drive = DiskList.DriveNumber[k];
  const auto celsius = ReadDriveTemperature(device, drive, Kept().kinds[k], kMonitorLengths, Buffers());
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

// No disk can be opened and the service cannot be used: the disks whose
// temperature the kernel reports are read from sysfs. The notice comes only
// when some disk has no route at all.
bool InitKernelRoute(bool giveNotice) {
  std::vector<KernelDisk> disks = FindKernelDisks();
  const bool anyReported =
      std::any_of(disks.begin(), disks.end(), [](const KernelDisk& d) { return !d.temperatureFile.empty(); });
  // The disk that could not be opened is one of them; without any, it has no route.
  const bool allReported = !disks.empty() && std::all_of(disks.begin(), disks.end(), [](const KernelDisk& d) {
    return !d.temperatureFile.empty();
  });
  if (giveNotice && !allReported) GiveServiceNotice();
  if (!anyReported) return false;
  std::string names;
  for (const KernelDisk& disk : disks) {
    if (!disk.temperatureFile.empty()) names += " " + disk.block;
  }
  LogWrite("Disk temperatures from the kernel:" + names);
  Kept().kernel = std::move(disks);
  SmartRoute = SmartRouteKind::kKernel;
  return true;
}

// The service's status: asked on any thread, the last error carried back.
ServiceStatusReply AskServiceStatus(platform::ServiceHandle& service) {
  ServiceStatusReply reply;
  platform::ServiceStatus status;
  reply.answered = service.QueryStatus(status);
  reply.error = reply.answered ? platform::kErrorSuccess : platform::GetLastError();
  reply.state = status.dwCurrentState;
  return reply;
}

// The service's scan: asked on any thread, the last error carried back.
ServiceScanReply AskServiceScan(platform::ServiceHandle service) {
  ServiceScanReply reply;
  platform::ServiceStatus status;
  service.SetTimeoutMs(kScanTimeoutMs);
  reply.answered = service.Control(kSmartServiceScan, status, &reply.answer);
  reply.error = reply.answered ? platform::kErrorSuccess : platform::GetLastError();
  return reply;
}

// The route by the service's status: kept while it runs, else the kernel's.
bool TakeServiceStatus(platform::ServiceHandle service, const ServiceStatusReply& status) {
  if (!status.answered) {
    LogWrite("Error QueryServiceStatus");
    service.Close();
    // A service that did not answer in time is there: no notice to install it.
    return InitKernelRoute(status.error != platform::kErrorServiceRequestTimeout);
  }
  if (status.state != platform::kServiceRunning) {
    LogWrite("Error Service not running");
    service.Close();
    return InitKernelRoute(true);
  }
  LogWrite("Service detected");
  Kept().service = std::move(service);
  SmartRoute = SmartRouteKind::kService;
  return true;
}

// The scan's answer into DiskList, or its error box.
bool TakeServiceScan(const ServiceScanReply& scan) {
  if (!scan.answered) {
    platform::ShowMessageBox(kApplicationTitle, std::to_string(scan.error), platform::MessageBoxIcon::kNone);
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (!ServiceAnswer(scan.answer, kSysDataScanLength, bytes)) return false;
  ApplyServiceRecord(bytes);
  return true;
}

// The service opened for the status query; false with the route chosen
// (`route`, InitSmart's result) when it cannot be asked.
bool OpenServiceRoute(platform::ServiceHandle& service, bool& route) {
  platform::ServiceManager scm;
  if (!scm.Open(platform::kScManagerConnect)) {
    route = InitKernelRoute(false);
    return false;
  }
  LogWrite("Connect SCM OK");
  service = scm.OpenService(kSmartServiceName, kServiceAccess);
  scm.Close();
  if (!service.IsOpen()) {
    LogWrite("No service detected. SVC name=(corvanesvc)");
    route = InitKernelRoute(true);
    return false;
  }
  return true;
}

// InitSmart up to the service's status query: true with the service opened
// when it is to be asked, else false with InitSmart's result in `route`.
bool InitSmartUntilService(const std::string& installDir, platform::ServiceHandle& service, bool& route) {
  CloseSmart();
  SmartRoute = SmartRouteKind::kNone;
  Kept().installDir = installDir;
  route = false;

  platform::OsVersionInfo version;
  version.dwOSVersionInfoSize = sizeof version;
  platform::GetOsVersion(version);
  if (version.dwPlatformId != platform::kPlatformWin32Nt) {
    route = InitDriverRoute();
    return false;
  }

  platform::DeviceHandle first;
  if (first.Open(platform::PhysicalDriveName(0))) {
    LogWrite("Direct access allowed");
    first.Close();
    SmartRoute = SmartRouteKind::kDirect;
    route = true;
    return false;
  }
  LogWrite("No direct access to disk");
  if (platform::GetLastError() != platform::kErrorAccessDenied) return false;
  return OpenServiceRoute(service, route);
}

// A scan the start-up's exchange has already asked of the service, for the
// next ScanDisks to take.
std::optional<ServiceScanReply>& HeldScan() {
  static std::optional<ServiceScanReply> held;
  return held;
}

}  // namespace

bool InitSmart(const std::string& installDir) {
  platform::ServiceHandle service;
  bool route = false;
  if (!InitSmartUntilService(installDir, service, route)) return route;
  const ServiceStatusReply status = AskServiceStatus(service);
  return TakeServiceStatus(std::move(service), status);
}

std::function<ServiceStartReply()> BeginInitSmart(const std::string& installDir, bool& route) {
  platform::ServiceHandle service;
  if (!InitSmartUntilService(installDir, service, route)) return {};
  return [service]() mutable {
    ServiceStartReply reply;
    reply.status = AskServiceStatus(service);
    if (reply.status.answered && reply.status.state == platform::kServiceRunning) {
      reply.scan = AskServiceScan(service);
    }
    reply.service = std::move(service);
    return reply;
  };
}

bool ApplyServiceStart(ServiceStartReply reply) {
  const bool route = TakeServiceStatus(std::move(reply.service), reply.status);
  if (SmartRoute == SmartRouteKind::kService) HeldScan() = std::move(reply.scan);
  return route;
}

bool ScanDisks() {
  Renewed() = {};
  DiskList.DriveCount = 0;
  DiskList.DiskCount = 0;
  DiskList.NvmeDisks = 0;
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
      // The start-up's exchange may have asked already: its answer is taken once.
      std::optional<ServiceScanReply> scan = std::move(HeldScan());
      HeldScan().reset();
      result = TakeServiceScan(scan ? *scan : AskServiceScan(kept.service));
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
    case SmartRouteKind::kKernel:
      for (std::size_t n = 0; n < kept.kernel.size() && DiskList.DiskCount < kMaxDisks; ++n) {
        const KernelDisk& disk = kept.kernel[n];
        if (disk.temperatureFile.empty()) continue;
        const auto celsius = ReadKernelTemperature(disk.temperatureFile);
        if (!celsius) continue;
        const std::size_t position = DiskList.DiskCount;
        DiskList.DiskModel[position].Set(disk.texts.model);
        DiskList.DiskSerial[position].Set(disk.texts.serial);
        DiskList.DiskFirmware[position].Set(disk.texts.firmware);
        kept.kinds[position].bus = disk.bus;
        kept.kernelFiles[position] = disk.temperatureFile;
        StoreReading(position, *celsius);
        AddDisk(static_cast<std::uint8_t>(n));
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
    case SmartRouteKind::kKernel:
      for (std::size_t k = 0; k < DriveCountInRange(); ++k) {
        const auto celsius = ReadKernelTemperature(kept.kernelFiles[k]);
        if (!celsius) continue;
        StoreReading(k, *celsius);
        result = true;
      }
      break;
    case SmartRouteKind::kNone:
      break;
  }
  return result;
}

void CloseSmart() {
  // A start-up or refresh out on another thread ends before the handle it was given goes.
  DropSmartStart();
  DropServiceRefresh();
  HeldScan().reset();
  SmartHandles& kept = Kept();
  kept.service.Close();
  kept.driver.Close();
  for (platform::DeviceHandle& drive : kept.drives) drive.Close();
  kept.kernel.clear();
  kept.kernelFiles = {};
  kept.kinds = {};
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
      Renewed()[i] = HasDiskTemperature(DiskList.DiskTemp[i]);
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
      // The service has no temperature of this disk (yet): the row keeps what it shows.
      if (!HasDiskTemperature(renewed.DiskTemp[j])) break;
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
