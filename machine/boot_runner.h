#pragma once

// The init system's view of the service manager (the systemd unit's program):
// starts every automatic service, then stays as the parent of the service
// processes it started (a child subreaper: the detached services come back to
// it) until it is asked to end.
//   - SIGTERM or SIGINT: every running service is stopped through the service
//     manager; exit code 0.
//   - A service it started ends without having been stopped (killed, crashed,
//     or exit code other than 0): the other services are stopped and the exit
//     code is 1, so the init system restarts the whole set.
//   - Every service it started has been stopped (by a stop control): exit 0.
//   - An automatic service that fails to start: exit code 1 once the others
//     have been stopped again.
// Readiness and state go to systemd's notification socket when there is one.
int RunBoot();
