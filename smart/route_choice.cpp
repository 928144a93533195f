// SPDX-License-Identifier: Apache-2.0
#include "smart/route_choice.h"

#include <utility>

#include "platform/last_error.h"
#include "platform/system.h"
#include "settings/log.h"
#include "smart/direct_route.h"
#include "smart/driver_route.h"
#include "smart/kernel_disk_route.h"
#include "smartcmd/service_codes.h"

namespace {

constexpr std::uint32_t kServiceAccess = platform::kServiceQueryStatus | platform::kServiceUserDefinedControl;
static_assert(kServiceAccess == 0x0104);

// The service opened for the status query; else the route chosen without it.
RouteChoice OpenService() {
  RouteChoice choice;
  platform::ServiceManager scm;
  if (!scm.Open(platform::kScManagerConnect)) {
    choice.route = KernelDiskRoute::Find(false);
    return choice;
  }
  LogWrite("Connect SCM OK");
  choice.service = scm.OpenService(kSmartServiceName, kServiceAccess);
  scm.Close();
  if (!choice.service.IsOpen()) {
    LogWrite("No service detected. SVC name=(corvanesvc)");
    choice.route = KernelDiskRoute::Find(true);
    return choice;
  }
  choice.askService = true;
  return choice;
}

}  // namespace

RouteChoice ChooseRouteUntilService(const std::string& installDir) {
  platform::OsVersionInfo version;
  version.dwOSVersionInfoSize = sizeof version;
  platform::GetOsVersion(version);
  RouteChoice choice;
  if (version.dwPlatformId != platform::kPlatformWin32Nt) {
    choice.route = DriverRoute::Open(installDir);
    return choice;
  }
  if (DirectRoute::Usable()) {
    LogWrite("Direct access allowed");
    choice.route = std::make_unique<DirectRoute>();
    return choice;
  }
  LogWrite("No direct access to disk");
  if (platform::GetLastError() != platform::kErrorAccessDenied) return choice;
  return OpenService();
}

std::unique_ptr<DiskRoute> ChooseByServiceStatus(platform::ServiceHandle service,
                                                 const ServiceStatusReply& status,
                                                 std::optional<ServiceScanReply> scan) {
  if (!status.answered) {
    LogWrite("Error QueryServiceStatus");
    service.Close();
    // A service that did not answer in time is there: no notice to install it.
    return KernelDiskRoute::Find(status.error != platform::kErrorServiceRequestTimeout);
  }
  if (status.state != platform::kServiceRunning) {
    LogWrite("Error Service not running");
    service.Close();
    return KernelDiskRoute::Find(true);
  }
  LogWrite("Service detected");
  return std::make_unique<ServiceRoute>(std::move(service), std::move(scan));
}
