#include "machine/boot_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/service_boot.h"

namespace {

// Signal handlers only note the signal and wake the loop through the pipe.
// Handlers, unlike a blocked mask, are not inherited by the services through exec.
volatile std::sig_atomic_t stopRequested = 0;
int wakeWrite = -1;

void OnSignal(int sig) {
  const int saved = errno;
  if (sig != SIGCHLD) stopRequested = 1;
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &byte, 1);
  errno = saved;
}

bool InstallHandlers(int& wakeRead) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  wakeRead = fds[0];
  wakeWrite = fds[1];
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  for (const int sig : {SIGTERM, SIGINT, SIGCHLD}) {
    if (::sigaction(sig, &sa, nullptr) != 0) return false;
  }
  return true;
}

void WaitForWake(int wakeRead, int timeoutMs) {
  pollfd p{wakeRead, POLLIN, 0};
  ::poll(&p, 1, timeoutMs);
  char buf[64];
  while (::read(wakeRead, buf, sizeof buf) > 0) {
  }
}

std::string Describe(int status) {
  if (WIFSIGNALED(status)) return std::string("killed by signal ") + std::to_string(WTERMSIG(status));
  return "exit code " + std::to_string(WEXITSTATUS(status));
}

bool StoppedCleanly(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reaps every ended child; the watched ones are reported and forgotten.
// Returns false when a watched service ended without being stopped.
bool Reap(std::map<pid_t, std::string>& watched) {
  bool clean = true;
  int status = 0;
  pid_t pid;
  while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
    const auto it = watched.find(pid);
    if (it == watched.end()) continue;  // some other orphan that came to us
    if (StoppedCleanly(status)) {
      std::fprintf(stderr, "corvane-system: service %s stopped\n", it->second.c_str());
    } else {
      std::fprintf(stderr, "corvane-system: service %s ended unexpectedly (%s)\n", it->second.c_str(),
                   Describe(status).c_str());
      clean = false;
    }
    watched.erase(it);
  }
  return clean;
}

// Stops every running service and waits a while for the watched ones to go.
void StopAll(std::map<pid_t, std::string>& watched, int wakeRead) {
  sd_notify(0, "STOPPING=1");
  for (const platform::ServiceOutcome& o : platform::StopRunningServices()) {
    if (o.error != platform::kErrorSuccess) {
      std::fprintf(stderr, "corvane-system: cannot stop %s: error %u\n", o.name.c_str(), o.error);
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    Reap(watched);
    if (watched.empty() || std::chrono::steady_clock::now() >= deadline) break;
    WaitForWake(wakeRead, 100);
  }
}

}  // namespace

int RunBoot() {
  // The services detach from their starter; as a subreaper this process
  // becomes their parent again and learns when one of them ends.
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    std::fprintf(stderr, "corvane-system: cannot watch the services: %s\n", std::strerror(errno));
    return 1;
  }
  int wakeRead = -1;
  if (!InstallHandlers(wakeRead)) {
    std::fprintf(stderr, "corvane-system: cannot set up signals: %s\n", std::strerror(errno));
    return 1;
  }

  std::map<pid_t, std::string> watched;
  bool startFailed = false;
  for (const platform::ServiceOutcome& o : platform::StartAutomaticServices()) {
    if (o.error != platform::kErrorSuccess) {
      std::fprintf(stderr, "corvane-system: cannot start %s: error %u\n", o.name.c_str(), o.error);
      startFailed = true;
    } else if (o.acted && o.processId != 0) {
      std::fprintf(stderr, "corvane-system: started %s (process %u)\n", o.name.c_str(), o.processId);
      watched[static_cast<pid_t>(o.processId)] = o.name;
    } else {
      // Started by someone else before: not this process's child, not watched.
      std::fprintf(stderr, "corvane-system: %s runs already\n", o.name.c_str());
    }
  }
  if (startFailed) {
    StopAll(watched, wakeRead);
    return 1;
  }
  sd_notifyf(0, "READY=1\nSTATUS=%zu service(s) running", watched.size());

  for (;;) {
    const bool clean = Reap(watched);
    if (stopRequested) {
      StopAll(watched, wakeRead);
      return 0;
    }
    if (!clean) {
      StopAll(watched, wakeRead);
      return 1;
    }
    if (watched.empty()) return 0;
    WaitForWake(wakeRead, -1);
  }
}
