// SPDX-License-Identifier: Apache-2.0
#pragma once

// Fans back to full speed when the process is asked to end by SIGTERM, SIGINT or
// SIGHUP (a logout must not leave fans slow).
//
// The handlers only record the signal and write a byte into a self-pipe; the
// bus work happens on the main thread:
//   - a command-line program calls InstallExitSignalHandlers() at start and
//     sleeps with WaitForExitSignal(ms) instead of a plain sleep; when it returns
//     true (or ExitSignalPending() is non-zero) the program calls
//     ExitOnSignal(RestoreFans);
//   - an event-loop program watches ExitSignalFd() for reading (for example
//     with a QSocketNotifier) and calls ExitOnSignal() from there, or its own
//     shutdown that runs RestoreFans() before the bus mutexes are closed.
// A second signal of the same kind ends the process at once, except while a
// fan restore runs: then any exit signal only cuts the restore's wait for a
// bus lock short, so that the fans are written to full speed at once.

// Installs the three handlers; false when the pipe or a handler cannot be set up.
bool InstallExitSignalHandlers();
// The number of the first signal received, 0 when none.
int ExitSignalPending();
// Read end of the self-pipe: readable once a signal arrived; -1 before installing.
int ExitSignalFd();
// Sleeps up to `ms` milliseconds; returns true as soon as an exit signal arrived.
bool WaitForExitSignal(unsigned ms);
// Runs the restore it is given (the fans' restore, fancontrol.h), closes the
// bus mutexes, then ends the process as the pending signal would have
// (default action), or with exit code 1 when none is pending. The restore comes
// in as a callback: fan control sits above these handlers, which it asks
// whether its restore is being hurried.
[[noreturn]] void ExitOnSignal(void (*restore)());

// Marks a fan restore as running (see RestoreFans) for the signal handler.
void BeginFanRestore();
void EndFanRestore();
// An exit signal arrived since the running restore began.
bool FanRestoreHurried();
