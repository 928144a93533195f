// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "platform/service_manager.h"

// The service manager's calls for a service that systemd runs: when systemd is
// the machine's init system, the root is the machine's own system folder and
// the service has a socket unit (<name>.socket beside <name>.service). The
// service then exists while its socket is enabled (created = enabled, deleted
// = disabled, "automatic" = enabled), runs while its socket listens, and
// starts and stops with its socket; controls other than stop still travel
// over the socket. Error numbers are those of the manager's own records.
namespace platform::systemd_service {

bool Manages(std::string_view name);

// Each kErrorSuccess or the Windows error number of the failure.
WinError Read(std::string_view name, ServiceConfig& config);  // kErrorServiceDoesNotExist when disabled
WinError Create(std::string_view name);
WinError QueryStatus(std::string_view name, ServiceStatus& status);
WinError Start(std::string_view name);
WinError Stop(std::string_view name, ServiceStatus& status);
WinError Delete(std::string_view name);

}  // namespace platform::systemd_service
