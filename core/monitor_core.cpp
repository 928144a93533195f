// SPDX-License-Identifier: Apache-2.0
#include "core/monitor_core.h"

#include <utility>

#include "hardware/binding.h"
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
#include "smart/service_start.h"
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

// The scan, once a route was chosen.
bool ScanAfterInit(bool route) {
  if (!route) return false;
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

MonitorStart StartMonitorHardware(std::function<void()> disksArrived) {
  MonitorStart started;
  CreateBusMutexes();
  LogWrite("Start SMART init");
  if (disksArrived) {
    const SmartStartStep step = BeginSmartStart(InstallDir, std::move(disksArrived));
    started.disksPending = step == SmartStartStep::kAsking;
    if (!started.disksPending) started.smart = ScanAfterInit(step == SmartStartStep::kRoute);
  } else {
    started.smart = ScanAfterInit(InitSmart(InstallDir));
  }
  started.ports = InitPortAccess();
  // Without the ports the kernel's hwmon devices still give their chips.
  DetectChips(started.ports);
  started.chips = ChipList.Count;
  TellChipRoutes();
  // The bindings stored in settings.dat replace the search's, but for the
  // slots the file leaves without a chip: a chip found since takes them.
  const ParamRecord searched = Param;
  LoadSettings();
  AdoptSearchBindings(searched);
  ClearAlarmLatches();
  if (TestMode) ApplyTestMode();
  // The trace stays open for the service's answers.
  if (!started.disksPending) LogClose();
  return started;
}

std::optional<bool> FinishMonitorDisks() {
  const std::optional<bool> route = FinishSmartStart();
  if (!route) return std::nullopt;
  const bool smart = ScanAfterInit(*route);
  if (TestMode) DiskList.DiskCount = 2;
  LogClose();
  return smart;
}

MonitorStart StartMonitor() {
  LoadMonitorSettings();
  return StartMonitorHardware();
}

void StopMonitor() {
  CloseSmart();
  // A start-up that ended before its disks came leaves the trace open.
  LogClose();
  RestoreFans();
  CloseBusMutexes();
}
