#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A program started by a test or a benchmark: standard input from /dev/null, output
// and errors to /dev/null, in the given folder with the given environment
// added to this process's own. Stopped with SIGTERM (then SIGKILL after a few
// seconds) and awaited when it goes out of scope.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& folder, int keepFd = -1);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool Running() const;
  // SIGTERM, then SIGKILL if it has not ended within the grace period; the exit status.
  int Stop(int graceMs = 5000);

 private:
  pid_t pid_ = -1;
  mutable bool ended_ = false;
  mutable int status_ = 0;
};
