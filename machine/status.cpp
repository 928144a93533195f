// SPDX-License-Identifier: Apache-2.0
#include "machine/status.h"

#include <algorithm>

#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/registry_places.h"
#include "platform/service_manager.h"
#include "smartcmd/service_codes.h"

namespace {

std::string StartTypeName(std::uint32_t start) {
  switch (start) {
    case platform::kServiceBootStart:
      return "boot start";
    case platform::kServiceSystemStart:
      return "system start";
    case platform::kServiceAutoStart:
      return "automatic";
    case platform::kServiceDemandStart:
      return "on demand";
    case platform::kServiceDisabled:
      return "disabled";
    default:
      return "start type " + std::to_string(start);
  }
}

std::string StateName(std::uint32_t state) {
  switch (state) {
    case platform::kServiceRunning:
      return "running";
    case platform::kServiceStopped:
      return "stopped";
    case platform::kServicePaused:
      return "paused";
    default:
      return "state " + std::to_string(state);
  }
}

}  // namespace

std::string MachineStatus() {
  std::string out = "system folder: " + platform::Root() + "\n";
  platform::RegistryKey product;
  std::string installDir;
  if (product.Open(kProductKey, false, false) == platform::kErrorSuccess &&
      product.ReadString("PATH", installDir) == platform::kErrorSuccess) {
    out += "install directory: " + installDir + "\n";
  } else {
    out += "install directory: not set (no registry value PATH)\n";
  }
  std::string dataDir;
  if (product.IsOpen() && product.ReadString("DATA", dataDir) == platform::kErrorSuccess) {
    out += "data folder: " + dataDir + "\n";
  }

  platform::RegistryKey services;
  std::vector<std::string> names;
  if (services.Open(platform::kServicesKey, false, false) == platform::kErrorSuccess)
    names = services.SubkeyNames();
  // Under systemd the SMART service is its units, whatever records are left.
  const std::string smart(kSmartServiceName);
  if (platform::ServiceRunsUnderSystemd(smart) && std::find(names.begin(), names.end(), smart) == names.end())
    names.push_back(smart);
  std::sort(names.begin(), names.end());
  platform::ServiceManager scm;
  scm.Open(platform::kScManagerConnect);
  for (const std::string& name : names) {
    platform::ServiceHandle service =
        scm.OpenService(name, platform::kServiceQueryConfig | platform::kServiceQueryStatus);
    platform::ServiceConfig config;
    platform::ServiceStatus status;
    if (!service.QueryConfig(config) || !service.QueryStatus(status)) continue;
    out += "service " + name + " (" + config.displayName + "): " + StartTypeName(config.startType) + ", " +
           StateName(status.dwCurrentState);
    if (status.dwProcessId != 0) out += ", process " + std::to_string(status.dwProcessId);
    out += ", " + config.imagePath + "\n";
  }
  if (names.empty()) out += "no services registered\n";
  return out;
}
