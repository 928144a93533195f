// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// How a child's environment and output are set up.
struct ChildOptions {
  // env is the child's whole environment instead of additions to this process's own.
  bool wholeEnvironment = false;
  // Files in the child's folder for its output and errors; empty: /dev/null.
  std::string outFile;
  std::string errFile;
  // A descriptor the child keeps open, or -1.
  int keepFd = -1;
};

// env as the whole environment, output and errors to those files (empty: /dev/null).
ChildOptions OwnEnvironment(const std::string& outFile, const std::string& errFile);

// A program started by a test or a benchmark: standard input from /dev/null,
// in the given folder with the given environment, every signal at its default
// and none blocked. Ends when the test process ends; stopped with SIGTERM
// (then SIGKILL after a few seconds) and awaited when it goes out of scope.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& folder, const ChildOptions& options);
  // env added to this process's own, output and errors to /dev/null.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& folder, int keepFd = -1);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool Running() const;
  // Sends a signal while it runs.
  void Signal(int sig) const;
  // Waits up to timeoutMs for its end: the wait status, or -1 when it had to
  // be killed.
  int Wait(int timeoutMs);
  // SIGTERM, then SIGKILL if it has not ended within the grace period; the exit status.
  int Stop(int graceMs = 5000);

 private:
  pid_t pid_ = -1;
  mutable bool ended_ = false;
  mutable int status_ = 0;
};
