// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/service_manager.h"
#include "smart/disk_route.h"
#include "smart/service_route.h"

// The choice of the route, once per run: the driver route on the 9x family;
// else the direct route when the first drive opens; else, when it was refused
// for want of rights, the service's route while the service runs, or the
// kernel's. The log lines and the service notice come as the choice is made.

// The choice up to the service's status query.
struct RouteChoice {
  bool askService = false;           // the service was opened and is to be asked
  platform::ServiceHandle service;   // when askService
  std::unique_ptr<DiskRoute> route;  // otherwise: the route chosen, null for none
};
RouteChoice ChooseRouteUntilService(const std::string& installDir);

// The rest of the choice by the service's status: the service's route while it
// runs (taking the scan its start asked, if any), else the kernel's.
std::unique_ptr<DiskRoute> ChooseByServiceStatus(platform::ServiceHandle service,
                                                 const ServiceStatusReply& status,
                                                 std::optional<ServiceScanReply> scan);
