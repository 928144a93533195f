// SPDX-License-Identifier: Apache-2.0
#include "hardware/exit_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include "hardware/portio.h"

namespace {

volatile std::sig_atomic_t Pending = 0;
volatile std::sig_atomic_t Restoring = 0;
volatile std::sig_atomic_t Hurried = 0;
int PipeFds[2] = {-1, -1};

// Async-signal-safe: records the first signal and wakes the main thread. The
// same signal again ends the process by its default action, unless the fans
// are being restored: that restore is told to stop waiting instead.
extern "C" void OnExitSignal(int sig) {
  const int savedErrno = errno;
  if (Restoring != 0) {
    Hurried = 1;
  } else if (Pending == sig) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
  if (Pending == 0) Pending = sig;
  if (PipeFds[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(PipeFds[1], &byte, 1);
  }
  errno = savedErrno;
}

constexpr int kExitSignals[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

bool InstallExitSignalHandlers() {
  if (PipeFds[0] < 0) {
    if (pipe2(PipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
      PipeFds[0] = PipeFds[1] = -1;
      return false;
    }
  }
  struct sigaction sa {};
  sa.sa_handler = OnExitSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  bool ok = true;
  for (int sig : kExitSignals) {
    if (sigaction(sig, &sa, nullptr) != 0) ok = false;
  }
  return ok;
}

int ExitSignalPending() {
  return Pending;
}

int ExitSignalFd() {
  return PipeFds[0];
}

bool WaitForExitSignal(unsigned ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  // poll also returns early on an unrelated signal; the pending flag is what counts.
  while (Pending == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{PipeFds[0], POLLIN, 0};
    poll(&p, PipeFds[0] >= 0 ? 1 : 0, static_cast<int>(left));
  }
  return Pending != 0;
}

void ExitOnSignal(void (*restore)()) {
  if (restore != nullptr) restore();
  CloseBusMutexes();
  const int sig = Pending;
  if (sig == 0) std::_Exit(1);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  std::_Exit(128 + sig);
}

void BeginFanRestore() {
  Hurried = 0;
  Restoring = 1;
}

void EndFanRestore() {
  Restoring = 0;
}

bool FanRestoreHurried() {
  return Hurried != 0;
}
