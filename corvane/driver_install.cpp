// SPDX-License-Identifier: Apache-2.0
#include "corvane/driver_install.h"

#include <filesystem>
#include <string>

#include "corvane/install_wait.h"
#include "platform/device.h"
#include "platform/named_mutex.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "platform/system.h"
#include "platform/trust.h"
#include "settings/installdir.h"

namespace {

constexpr unsigned kDriverWaitMs = 1000;
constexpr const char* kSvcValue = "Svc";
// Full access plus the right to delete, as the service manager grants it.
constexpr std::uint32_t kFullAccess = platform::kServiceAllAccess;
constexpr std::uint32_t kManagerAccess = platform::kScManagerConnect | platform::kScManagerCreateService;

bool IsNtFamily() {
  platform::OsVersionInfo info;
  info.dwOSVersionInfoSize = sizeof info;
  platform::GetOsVersion(info);
  return info.dwPlatformId == platform::kPlatformWin32Nt;
}

void DeleteSettingsFile() {
  std::error_code ec;
  std::filesystem::remove(DataPath("settings.dat"), ec);
}

// Copies a shipped driver file into the system directory. The system's
// folders exist on any installed machine; on a fresh root they are made here.
void CopyDriverFile(const std::string& from, const std::string& systemRelative, bool overwrite) {
  const std::filesystem::path to =
      platform::ToNativePath(platform::SystemDirectory() + "\\" + systemRelative);
  // Root writes there: never into a folder another user can change.
  if (!platform::RootMayTrust(to.parent_path().string()) ||
      !platform::MakeSharedFolder(to.parent_path().string()))
    return;
  std::error_code ec;
  std::filesystem::copy_file(from, to,
                             overwrite ? std::filesystem::copy_options::overwrite_existing
                                       : std::filesystem::copy_options::skip_existing,
                             ec);
}

int InstallNt() {
  ReadInstallDir();
  platform::MakeMutexFolder();  // users who start the monitor later cannot make it
  DeleteSettingsFile();
  CopyDriverFile(InstallPath("drv\\giveio.sys"), "drivers\\giveio.sys", false);

  platform::ServiceManager scm;
  if (!scm.Open(kManagerAccess)) return kExitNoServiceManager;
  platform::ServiceHandle driver = scm.OpenService(kPortDriverName, kFullAccess);
  if (!driver.IsOpen()) {
    platform::ServiceConfig config;
    config.name = std::string(kPortDriverName);
    config.displayName = std::string(kPortDriverName);
    config.serviceType = platform::kServiceKernelDriver;
    config.startType = platform::kServiceBootStart;
    config.errorControl = platform::kServiceErrorNormal;
    config.imagePath = platform::ToNativePath(platform::SystemDirectory() + "\\drivers\\giveio.sys");
    driver = scm.CreateService(config, kFullAccess);
    if (!driver.IsOpen()) {
      scm.Close();
      return kExitOk;
    }
    platform::RegistryKey key;
    if (key.Open(kProductKey, true, true) == platform::kErrorSuccess) key.WriteDword(kSvcValue, 1);
  }
  // Started also when it was registered before; a failed start is not reported.
  driver.Start();
  InstallWait(kDriverWaitMs);
  driver.Close();
  scm.Close();
  return kExitOk;
}

int Install9x() {
  ReadInstallDir();
  platform::MakeMutexFolder();
  platform::DeviceHandle device;
  if (!device.Open(platform::kSmartVsdName)) {
    CopyDriverFile(InstallPath("drv\\smartvsd.vxd"), "iosubsys\\smartvsd.vxd", true);
    if (!device.Open(platform::kSmartVsdName)) return kExitNoSmartDevice;
  }
  device.Close();
  DeleteSettingsFile();
  return kExitOk;
}

// Stops a service and deletes its record; neither outcome is examined.
void StopAndDelete(platform::ServiceHandle& service) {
  platform::ServiceStatus status;
  service.Control(platform::kServiceControlStop, status);
  InstallWait(kDriverWaitMs);
  service.Delete();
}

bool SvcFlagSet() {
  platform::RegistryKey key;
  if (key.Open(kProductKey, false, false) != platform::kErrorSuccess) return false;
  std::uint32_t value = 0;
  return key.ReadDword(kSvcValue, value) == platform::kErrorSuccess && value != 0;
}

}  // namespace

int InstallPortDriver() {
  return IsNtFamily() ? InstallNt() : Install9x();
}

int UninstallPortDriver() {
  if (!IsNtFamily()) return kExitOk;

  platform::ServiceManager scm;
  if (!scm.Open(kManagerAccess)) return kExitNoServiceManager;
  platform::ServiceHandle service = scm.OpenService(kSmartServiceName, kFullAccess);
  if (service.IsOpen()) {
    StopAndDelete(service);
    service.Close();
  }
  scm.Close();

  // The driver goes only when this program registered it.
  if (!SvcFlagSet()) return kExitOk;

  if (!scm.Open(kManagerAccess)) return kExitNoServiceManager;
  platform::ServiceHandle driver = scm.OpenService(kPortDriverName, kFullAccess);
  if (!driver.IsOpen()) {
    scm.Close();
    return kExitOk;
  }
  StopAndDelete(driver);
  driver.Close();
  scm.Close();
  platform::RegistryKey key;
  if (key.Open(kProductKey, true, false) == platform::kErrorSuccess) key.DeleteValue(kSvcValue);
  return kExitOk;
}
