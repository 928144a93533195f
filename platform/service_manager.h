// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winerror.h"

// Our stand-in for the Windows service control manager. Where systemd runs the
// machine, a service with a socket unit is systemd's: created = enabled,
// deleted = disabled, started and stopped with its socket, its state the
// socket's (platform/service_manager_systemd.h). Otherwise service records live
// in the registry under SYSTEM\CurrentControlSet\Services\<name>. Starting a
// service runs its image detached (no shell, no arguments); the running service
// answers controls on a Unix socket (platform/service_protocol.h), and a control
// call returns only after the service's handler has returned. Creating,
// starting, stopping, pausing and deleting need root, as they need an
// administrator on Windows. Every call that fails sets the last error
// (platform/last_error.h) to a Windows error number.
//
// The monitor's use, for instance:
//   ServiceManager scm;                       scm.Open(kScManagerConnect);
//   ServiceHandle svc = scm.OpenService("corvanesvc", kServiceQueryStatus | kServiceUserDefinedControl);
//   ServiceStatus st;                         svc.QueryStatus(st);   // st.dwCurrentState == kServiceRunning
//   svc.Control(235, st);                     // returns once the service has written "sysdata"
namespace platform {

// Access rights of the manager.
inline constexpr std::uint32_t kScManagerConnect = 0x0001;
inline constexpr std::uint32_t kScManagerCreateService = 0x0002;
inline constexpr std::uint32_t kScManagerAllAccess = 0xF003F;

// Access rights of a service.
inline constexpr std::uint32_t kServiceQueryConfig = 0x0001;
inline constexpr std::uint32_t kServiceChangeConfig = 0x0002;
inline constexpr std::uint32_t kServiceQueryStatus = 0x0004;
inline constexpr std::uint32_t kServiceEnumerateDependents = 0x0008;
inline constexpr std::uint32_t kServiceStart = 0x0010;
inline constexpr std::uint32_t kServiceStop = 0x0020;
inline constexpr std::uint32_t kServicePauseContinue = 0x0040;
inline constexpr std::uint32_t kServiceInterrogate = 0x0080;
inline constexpr std::uint32_t kServiceUserDefinedControl = 0x0100;
inline constexpr std::uint32_t kDelete = 0x00010000;
inline constexpr std::uint32_t kReadControl = 0x00020000;
inline constexpr std::uint32_t kServiceAllAccess = 0xF01FF;

// Service types, start types, error control.
inline constexpr std::uint32_t kServiceKernelDriver = 0x01;
inline constexpr std::uint32_t kServiceFileSystemDriver = 0x02;
inline constexpr std::uint32_t kServiceWin32OwnProcess = 0x10;
inline constexpr std::uint32_t kServiceWin32ShareProcess = 0x20;
inline constexpr std::uint32_t kServiceBootStart = 0;
inline constexpr std::uint32_t kServiceSystemStart = 1;
inline constexpr std::uint32_t kServiceAutoStart = 2;
inline constexpr std::uint32_t kServiceDemandStart = 3;
inline constexpr std::uint32_t kServiceDisabled = 4;
inline constexpr std::uint32_t kServiceErrorIgnore = 0;
inline constexpr std::uint32_t kServiceErrorNormal = 1;

// Current states.
inline constexpr std::uint32_t kServiceStopped = 1;
inline constexpr std::uint32_t kServiceStartPending = 2;
inline constexpr std::uint32_t kServiceStopPending = 3;
inline constexpr std::uint32_t kServiceRunning = 4;
inline constexpr std::uint32_t kServicePaused = 7;

// Controls; user-defined codes are 128 … 255.
inline constexpr std::uint32_t kServiceControlStop = 1;
inline constexpr std::uint32_t kServiceControlPause = 2;
inline constexpr std::uint32_t kServiceControlContinue = 3;
inline constexpr std::uint32_t kServiceControlInterrogate = 4;
inline constexpr std::uint32_t kServiceControlShutdown = 5;

// Controls accepted.
inline constexpr std::uint32_t kServiceAcceptStop = 0x1;
inline constexpr std::uint32_t kServiceAcceptPauseContinue = 0x2;
inline constexpr std::uint32_t kServiceAcceptShutdown = 0x4;

// Error numbers of the service manager.
inline constexpr WinError kErrorInvalidName = 123;
inline constexpr WinError kErrorInvalidServiceControl = 1052;
inline constexpr WinError kErrorServiceRequestTimeout = 1053;
inline constexpr WinError kErrorServiceAlreadyRunning = 1056;
inline constexpr WinError kErrorServiceDisabled = 1058;
inline constexpr WinError kErrorServiceDoesNotExist = 1060;
inline constexpr WinError kErrorServiceCannotAcceptCtrl = 1061;
inline constexpr WinError kErrorServiceNotActive = 1062;
inline constexpr WinError kErrorFailedServiceControllerConnect = 1063;
inline constexpr WinError kErrorProcessAborted = 1067;
inline constexpr WinError kErrorServiceMarkedForDelete = 1072;
inline constexpr WinError kErrorServiceExists = 1073;

// SERVICE_STATUS, with the process id of SERVICE_STATUS_PROCESS (0 when stopped).
struct ServiceStatus {
  std::uint32_t dwServiceType = 0;
  std::uint32_t dwCurrentState = 0;
  std::uint32_t dwControlsAccepted = 0;
  std::uint32_t dwWin32ExitCode = 0;
  std::uint32_t dwServiceSpecificExitCode = 0;
  std::uint32_t dwCheckPoint = 0;
  std::uint32_t dwWaitHint = 0;
  std::uint32_t dwProcessId = 0;
};

// A service record. The account is always the local system account (root).
struct ServiceConfig {
  std::string name;
  std::string displayName;
  std::uint32_t serviceType = kServiceWin32OwnProcess;
  std::uint32_t startType = kServiceDemandStart;
  std::uint32_t errorControl = kServiceErrorNormal;
  std::string imagePath;  // the program to run; a Windows path is mapped to the native one
};

// How long a control may take by default, from connecting to the reply.
inline constexpr int kServiceControlTimeoutMs = 30000;

// Registry key of the service records.
inline constexpr std::string_view kServicesKey = "SYSTEM\\CurrentControlSet\\Services";

class ServiceHandle {
 public:
  bool IsOpen() const { return !name_.empty(); }
  void Close() { name_.clear(); }
  const std::string& name() const { return name_; }

  bool QueryStatus(ServiceStatus& status);  // needs kServiceQueryStatus
  bool QueryConfig(ServiceConfig& config);  // needs kServiceQueryConfig
  bool Start();                             // needs kServiceStart; returns once the service runs
  // Stop, pause, continue, interrogate or a user-defined code (128 … 255), each
  // needing its access right; returns once the service's handler has returned,
  // or fails with kErrorServiceRequestTimeout when it has not answered within
  // the handle's timeout. answer, when given, receives the bytes the service
  // handed to this call alone (empty when it handed none).
  bool Control(std::uint32_t control, ServiceStatus& status, std::vector<std::uint8_t>* answer = nullptr);
  // Bounds each later Control call, from connecting to the reply.
  void SetTimeoutMs(int ms) { timeoutMs_ = ms; }
  // Removes the record; a running service is removed once it stops.
  bool Delete();  // needs kDelete

 private:
  friend class ServiceManager;
  // The service's record, when the handle is open and holds the right (and the
  // caller is root where rootOnly); else false with the last error set.
  bool ReadOwnRecord(std::uint32_t right, bool rootOnly, ServiceConfig& config, bool& marked) const;

  std::string name_;
  std::uint32_t access_ = 0;
  int timeoutMs_ = kServiceControlTimeoutMs;
};

class ServiceManager {
 public:
  // Connect access is open to every user who can enter the machine's root
  // folder (else 5); create access needs root.
  bool Open(std::uint32_t access);
  bool IsOpen() const { return open_; }
  void Close() { open_ = false; }

  // A handle that is not open on failure. Rights beyond querying, interrogating
  // and user-defined controls need root.
  ServiceHandle OpenService(std::string_view name, std::uint32_t access);
  ServiceHandle CreateService(const ServiceConfig& config, std::uint32_t access);

 private:
  bool open_ = false;
  std::uint32_t access_ = 0;
};

// Whether systemd runs this service (see above) rather than our own records.
bool ServiceRunsUnderSystemd(std::string_view name);

// Sends one control over the service's socket; used by ServiceHandle and by the
// tools that speak to a service without a handle. The reply's error,
// kErrorServiceNotActive when nothing listens, kErrorServiceRequestTimeout
// when no reply came within timeoutMs (connecting included). answer: as for
// ServiceHandle::Control.
WinError SendServiceControl(std::string_view name, std::uint32_t control, ServiceStatus& status,
                            std::vector<std::uint8_t>* answer = nullptr,
                            int timeoutMs = kServiceControlTimeoutMs);

}  // namespace platform
