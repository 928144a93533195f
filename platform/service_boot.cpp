// SPDX-License-Identifier: Apache-2.0
#include "platform/service_boot.h"

#include <algorithm>

#include "platform/last_error.h"
#include "platform/registry.h"
#include "platform/service_manager.h"

namespace platform {

namespace {

bool IsDriver(std::uint32_t type) {
  return type == kServiceKernelDriver || type == kServiceFileSystemDriver;
}

// The service records, in name order; each with its configuration.
std::vector<ServiceConfig> Records(ServiceManager& scm) {
  std::vector<ServiceConfig> records;
  RegistryKey services;
  if (services.Open(kServicesKey, false, false) != kErrorSuccess) return records;
  std::vector<std::string> names = services.SubkeyNames();
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    ServiceHandle handle = scm.OpenService(name, kServiceQueryConfig);
    ServiceConfig config;
    if (handle.IsOpen() && handle.QueryConfig(config)) records.push_back(config);
  }
  return records;
}

}  // namespace

std::vector<std::string> AutomaticServices() {
  std::vector<std::string> names;
  ServiceManager scm;
  if (!scm.Open(kScManagerConnect)) return names;
  for (const ServiceConfig& config : Records(scm)) {
    if (config.startType == kServiceAutoStart && !IsDriver(config.serviceType)) names.push_back(config.name);
  }
  return names;
}

std::vector<ServiceOutcome> StartAutomaticServices() {
  std::vector<ServiceOutcome> outcomes;
  ServiceManager scm;
  if (!scm.Open(kScManagerConnect)) return outcomes;
  for (const std::string& name : AutomaticServices()) {
    ServiceOutcome outcome{name};
    ServiceHandle service = scm.OpenService(name, kServiceStart | kServiceQueryStatus);
    ServiceStatus status;
    if (!service.IsOpen()) {
      outcome.error = GetLastError();
    } else if (service.Start()) {
      outcome.acted = true;
    } else if (GetLastError() != kErrorServiceAlreadyRunning) {
      outcome.error = GetLastError();
    }
    if (outcome.error == kErrorSuccess && service.QueryStatus(status) &&
        status.dwCurrentState != kServiceStopped) {
      outcome.processId = status.dwProcessId;
    }
    outcomes.push_back(outcome);
  }
  return outcomes;
}

std::vector<ServiceOutcome> StopRunningServices() {
  std::vector<ServiceOutcome> outcomes;
  ServiceManager scm;
  if (!scm.Open(kScManagerConnect)) return outcomes;
  for (const ServiceConfig& config : Records(scm)) {
    if (IsDriver(config.serviceType)) continue;
    ServiceHandle service = scm.OpenService(config.name, kServiceStop | kServiceQueryStatus);
    ServiceStatus status;
    if (!service.IsOpen() || !service.QueryStatus(status) || status.dwCurrentState == kServiceStopped)
      continue;
    ServiceOutcome outcome{config.name};
    outcome.processId = status.dwProcessId;
    if (service.Control(kServiceControlStop, status)) {
      outcome.acted = true;
    } else if (GetLastError() != kErrorServiceNotActive) {
      outcome.error = GetLastError();
    }
    outcomes.push_back(outcome);
  }
  return outcomes;
}

}  // namespace platform
