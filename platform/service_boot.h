// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "platform/winerror.h"

// The machine's start and shutdown as the service manager sees them: what the
// init system runs at boot and at shutdown. Only root may start and stop.
namespace platform {

struct ServiceOutcome {
  std::string name;
  WinError error = kErrorSuccess;  // of the start or the stop; already running / not running is success
  bool acted = false;              // this call started (or stopped) it
  unsigned processId = 0;          // the running service's process after a start
};

// Every service record whose start type is automatic (2), in name order.
// Drivers are never started here: the system loads them.
std::vector<std::string> AutomaticServices();

// Starts every automatic service that does not run yet, one after the other;
// a failed start does not keep the others from starting.
std::vector<ServiceOutcome> StartAutomaticServices();

// Sends stop to every running service that has a record (not to drivers) and
// returns once each has answered; as at a Windows shutdown, also services that
// were started by hand.
std::vector<ServiceOutcome> StopRunningServices();

}  // namespace platform
