#include "core/monitor_core.h"

#include "hardware/detect.h"
#include "hardware/fancontrol.h"
#include "hardware/kernel_route.h"
#include "hardware/portio.h"
#include "settings/chiplist.h"
#include "settings/defaults.h"
#include "settings/installdir.h"
#include "settings/log.h"
#include "settings/param.h"
#include "settings/settingsfile.h"
#include "settings/switches.h"
#include "smart/smart_access.h"

platform::OsVersionInfo OsVersion;

bool ReadOsVersion() {
  OsVersion = {};
  OsVersion.dwOSVersionInfoSize = sizeof(platform::OsVersionInfo);
  platform::GetOsVersion(OsVersion);
  return OsVersion.dwPlatformId == platform::kPlatformWin32Nt;
}

void LoadMonitorSettings() {
  ReadInstallDir();
  SetDefaults();
  LoadSettings();
  LogOpen();
}

namespace {

bool StartSmart() {
  LogWrite("Start SMART init");
  if (!InitSmart(InstallDir)) return false;
  LogWrite("SMART init successful");
  ScanDisks();
  return true;
}

// A test run shows every sensor slot from the first chip and two disks.
void ApplyTestMode() {
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    if (KindOfSlot(slot) != SlotKind::kDisk) Param.Slots[slot].Chip = 0;
  }
  DiskList.DiskCount = 2;
  Param.Slots[kSlotHd0].Shown = 1;
  Param.Slots[kSlotHd0 + 1].Shown = 1;
}

}  // namespace

MonitorStart StartMonitorHardware() {
  MonitorStart started;
  CreateBusMutexes();
  started.smart = StartSmart();
  started.ports = InitPortAccess();
  // Without the ports the kernel's hwmon devices still give their chips.
  DetectChips(started.ports);
  started.chips = ChipList.Count;
  TellChipRoutes();
  // The bindings stored in settings.dat replace the search's.
  LoadSettings();
  ClearAlarmLatches();
  if (TestMode) ApplyTestMode();
  LogClose();
  return started;
}

MonitorStart StartMonitor() {
  LoadMonitorSettings();
  return StartMonitorHardware();
}

void StopMonitor() {
  CloseSmart();
  RestoreFans();
  CloseBusMutexes();
}
