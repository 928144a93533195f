#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/winerror.h"

// The service side of the service manager: what a service program runs when
// the manager has started it. It listens on the service's socket and hands
// each control to the program's handler, one at a time, replying only after
// the handler has returned.
//
// Who may send what (the sender's credentials come from the socket):
//   interrogate                      any local user
//   stop, pause, continue, shutdown  root only
//   the definition's user codes      any local user
// Everything else, and anything that is not a well-formed request, is refused;
// the service keeps running.
namespace platform {

struct ServiceDefinition {
  std::string name;
  std::vector<std::uint32_t> userCodes;  // user-defined codes (128 … 255) the service accepts
  // Called for every accepted control except interrogate, after the framework
  // has processed it (stop, pause, continue change the state), before the reply.
  std::function<void(std::uint32_t control)> handler;
};

// Runs the service until a stop control. kErrorSuccess after a stop;
// kErrorFailedServiceControllerConnect when the process was not started by the
// service manager as this service; kErrorServiceAlreadyRunning when another
// process serves it already.
WinError RunServiceDispatcher(const ServiceDefinition& definition);

}  // namespace platform
