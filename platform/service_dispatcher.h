// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/winerror.h"

// The service side of the service manager: what a service program runs when
// the manager has started it. It listens on the service's socket and serves
// every connection in a thread of its own, so that no sender can hold up
// another: each connection has its request within a short deadline or is
// closed, each user has a few connections open at most (further ones are
// closed at once), and status queries are answered while a control is being
// handled. Controls reach the program's handler one at a time; the reply
// follows once the handler has returned.
//
// Who may send what (the sender's credentials come from the socket):
//   interrogate                      any local user
//   stop, pause, continue, shutdown  root only
//   the definition's user codes      any local user
// Everything else is refused, and anything that is not exactly one
// well-formed request (a short one, a longer one, two in one write) is closed
// without an answer; the service keeps running. SIGTERM, SIGINT and SIGHUP
// stop it as a stop control does.
//
// Started by systemd through a socket unit (sd_listen_fds), the service takes
// the listening socket systemd passed instead of making its own, leaves it in
// place when it stops (systemd owns it) and may end when idle.
namespace platform {

// One control as the handler sees it.
struct ControlCall {
  std::uint32_t control = 0;
  std::uint32_t senderUid = 0;
  // Bytes the handler hands to this sender alone: they travel with the reply
  // as a pipe (SCM_RIGHTS), the reply's 16 bytes staying what they are.
  std::vector<std::uint8_t> answer;
};

struct ServiceDefinition {
  std::string name;
  std::vector<std::uint32_t> userCodes;  // user-defined codes (128 … 255) the service accepts
  // Called for every accepted control except interrogate, after the framework
  // has processed it (stop, pause, continue change the state), before the reply.
  std::function<void(ControlCall& call)> handler;
  // Started by systemd on its socket: end after this long without a
  // connection (0: never); systemd starts the service again on the next one.
  int idleExitMs = 0;
};

// Limits of the connections.
inline constexpr int kServiceRequestDeadlineMs = 1000;  // from accept to a whole request
inline constexpr int kServiceConnectionsPerUser = 8;
inline constexpr int kServiceConnectionsInAll = 64;

// Runs the service until a stop control, a stopping signal or, when systemd
// passed the socket, the idle time. kErrorSuccess after these; kErrorFailedServiceControllerConnect when the process was not
// started by the service manager as this service; kErrorServiceAlreadyRunning
// when another process serves it already.
WinError RunServiceDispatcher(const ServiceDefinition& definition);

}  // namespace platform
