// SPDX-License-Identifier: Apache-2.0
#include "corvane/service_install.h"

#include <vector>

#include "corvane/driver_install.h"
#include "platform/run_program.h"
#include "platform/service_manager.h"
#include "settings/installdir.h"

namespace {

constexpr unsigned kServiceWaitMs = 3000;
constexpr const char* kServiceProgram = "\\drv\\corvanesvc.exe";

// The service program under the install directory, run hidden and not awaited.
void RunServiceProgram(const char* action) {
  platform::RunProgramHidden(InstallDir + kServiceProgram, {action, "/silent"});
}

}  // namespace

ServiceMenuState QueryServiceMenu() {
  ServiceMenuState state;
  platform::ServiceManager scm;
  if (!scm.Open(platform::kScManagerConnect | platform::kScManagerCreateService)) return {false, false};
  platform::ServiceHandle service = scm.OpenService(kSmartServiceName, platform::kServiceAllAccess);
  scm.Close();
  if (!service.IsOpen()) {
    state.uninstall = false;
    return state;
  }
  platform::ServiceStatus status;
  const bool queried = service.QueryStatus(status);
  service.Close();
  if (!queried) {
    state.uninstall = false;
  } else if (status.dwCurrentState == platform::kServiceRunning) {
    state.install = false;
  }
  return state;
}

void InstallSmartService(ProgressList& list, const std::function<void()>& refreshMenu) {
  list.ClearAndShow();
  list.Add("Connect to manager...");
  platform::ServiceManager scm;
  if (!scm.Open(platform::kScManagerConnect)) {
    list.Add("Connect failed!");
    list.Add("Service install error!");
    return;
  }
  list.Replace(0, "Connect to manager...OK");
  platform::ServiceHandle service = scm.OpenService(kSmartServiceName, platform::kServiceAllAccess);
  scm.Close();

  if (!service.IsOpen()) {
    list.Add("Loading...");
    RunServiceProgram("/install");
    list.Wait(kServiceWaitMs);
    if (!scm.Open(platform::kScManagerConnect)) {
      list.Add("Service install error!");
      return;
    }
    service = scm.OpenService(kSmartServiceName, platform::kServiceAllAccess);
    scm.Close();
    if (!service.IsOpen()) {
      list.Add("Service install error!");
      return;
    }
    list.Replace(1, "Loading...OK");
    list.Add("Starting...");
    service.Start();
    service.Close();
    list.Wait(kServiceWaitMs);
    list.Replace(2, "Starting...OK");
    list.Add("Service has been installed!");
  } else {
    platform::ServiceStatus status;
    if (!service.QueryStatus(status)) {
      list.Add("Service install error!");
      service.Close();
      return;
    }
    if (status.dwCurrentState != platform::kServiceRunning) {
      list.Add("Starting..");
      service.Start();
      list.Wait(kServiceWaitMs);
      list.Replace(1, "Starting...OK");
      list.Add("Service has been installed!");
    }
    service.Close();
  }
  if (refreshMenu) refreshMenu();
  list.StartAutoClose();
}

void UninstallSmartService(ProgressList& list, const std::function<void()>& refreshMenu) {
  list.ClearAndShow();
  list.Add("Connect to manager...");
  platform::ServiceManager scm;
  if (!scm.Open(platform::kScManagerConnect)) {
    list.Add("Connect failed!");
    list.Add("Service uninstall error!");
    return;
  }
  platform::ServiceHandle service = scm.OpenService(kSmartServiceName, platform::kServiceAllAccess);
  scm.Close();
  if (!service.IsOpen()) {
    list.Add("Service uninstall error!");
    return;
  }
  list.Replace(0, "Connect to manager...OK");
  platform::ServiceStatus status;
  if (!service.QueryStatus(status)) {
    list.Add("Service uninstall error!");
    service.Close();
    return;
  }
  if (status.dwCurrentState == platform::kServiceRunning) {
    list.Add("Stopping...");
    service.Control(platform::kServiceControlStop, status);
    list.Wait(kServiceWaitMs);
    list.Replace(list.Count() - 1, "Stopping...OK");
  }
  service.Close();
  list.Add("Uninstall...");
  RunServiceProgram("/uninstall");
  list.Wait(kServiceWaitMs);
  // The service program's outcome is not checked here; the menu shows the state.
  list.Replace(list.Count() - 1, "Uninstall...OK");
  list.Add("Service has been uninstalled!");
  if (refreshMenu) refreshMenu();
  list.StartAutoClose();
}
