// SPDX-License-Identifier: Apache-2.0
#include "platform/service_manager_systemd.h"

#include <string>

#include "platform/paths.h"
#include "platform/systemd_units.h"

namespace platform::systemd_service {

namespace {

std::string Unit(std::string_view name, std::string_view kind) {
  std::string unit;
  for (const char c : name) unit += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return unit + "." + std::string(kind);
}

bool Enabled(std::string_view name) {
  return Systemd().UnitFileState(Unit(name, "socket")).starts_with("enabled");
}

std::uint32_t StateOf(const std::string& active) {
  if (active == "active") return kServiceRunning;
  if (active == "activating") return kServiceStartPending;
  if (active == "deactivating") return kServiceStopPending;
  return kServiceStopped;
}

}  // namespace

bool Manages(std::string_view name) {
  return Systemd().Runs() && Root() == kSystemRoot && !Systemd().UnitFileState(Unit(name, "socket")).empty();
}

WinError Read(std::string_view name, ServiceConfig& config) {
  if (!Enabled(name)) return kErrorServiceDoesNotExist;
  config = ServiceConfig{};
  config.name = std::string(name);
  config.displayName = Systemd().Description(Unit(name, "service"));
  config.serviceType = kServiceWin32OwnProcess;
  config.startType = kServiceAutoStart;
  config.errorControl = kServiceErrorIgnore;
  return kErrorSuccess;
}

WinError Create(std::string_view name) {
  if (Enabled(name)) return kErrorServiceExists;
  return Systemd().Enable(Unit(name, "socket")) ? kErrorSuccess : kErrorAccessDenied;
}

WinError QueryStatus(std::string_view name, ServiceStatus& status) {
  status = ServiceStatus{};
  status.dwServiceType = kServiceWin32OwnProcess;
  status.dwCurrentState = StateOf(Systemd().ActiveState(Unit(name, "socket")));
  if (status.dwCurrentState == kServiceRunning) {
    status.dwControlsAccepted = kServiceAcceptStop | kServiceAcceptPauseContinue | kServiceAcceptShutdown;
    status.dwProcessId = Systemd().MainPid(Unit(name, "service"));
  }
  return kErrorSuccess;
}

WinError Start(std::string_view name) {
  if (Systemd().ActiveState(Unit(name, "socket")) == "active") return kErrorServiceAlreadyRunning;
  return Systemd().Start(Unit(name, "socket")) ? kErrorSuccess : kErrorServiceRequestTimeout;
}

WinError Stop(std::string_view name, ServiceStatus& status) {
  const std::string socket = Unit(name, "socket");
  const std::string service = Unit(name, "service");
  if (StateOf(Systemd().ActiveState(socket)) == kServiceStopped &&
      StateOf(Systemd().ActiveState(service)) == kServiceStopped)
    return kErrorServiceNotActive;
  // The socket first, so that no connection starts the service again.
  if (!Systemd().Stop(socket) || !Systemd().Stop(service)) return kErrorServiceRequestTimeout;
  status = ServiceStatus{};
  status.dwServiceType = kServiceWin32OwnProcess;
  status.dwCurrentState = kServiceStopped;
  return kErrorSuccess;
}

WinError Delete(std::string_view name) {
  return Systemd().Disable(Unit(name, "socket")) ? kErrorSuccess : kErrorAccessDenied;
}

}  // namespace platform::systemd_service
