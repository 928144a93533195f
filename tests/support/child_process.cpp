// SPDX-License-Identifier: Apache-2.0
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

// This process's environment with env's names replaced, then env.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& env) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& mine : env)
      replaced = replaced || mine.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), env.begin(), env.end());
  return environment;
}

// In the child: the named file in the current folder, or /dev/null, as fd.
void Redirect(int fd, const std::string& file) {
  const int opened =
      file.empty() ? ::open("/dev/null", O_WRONLY) : ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (opened < 0) ::_exit(127);
  ::dup2(opened, fd);
  if (opened != fd) ::close(opened);
}

}  // namespace

ChildOptions OwnEnvironment(const std::string& outFile, const std::string& errFile) {
  return {true, outFile, errFile, -1};
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           const std::string& folder, int keepFd)
    : ChildProcess(argv, env, folder, ChildOptions{false, {}, {}, keepFd}) {}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           const std::string& folder, const ChildOptions& options) {
  // Everything the child needs is prepared before fork.
  const std::vector<std::string> environment = options.wholeEnvironment ? env : MergedEnvironment(env);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ != 0) return;
  // Never outlives the test process, also when a test keeps its display for
  // the whole run and never stops it.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) ::_exit(127);
  // Signals as a program started from a shell has them, whatever the test
  // runner ignores or blocks.
  for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (::chdir(folder.c_str()) != 0) ::_exit(127);
  const int null = ::open("/dev/null", O_RDONLY);
  ::dup2(null, 0);
  Redirect(1, options.outFile);
  Redirect(2, options.errFile);
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != options.keepFd) ::close(fd);
  }
  ::execve(args[0], args.data(), envp.data());
  ::_exit(127);
}

ChildProcess::~ChildProcess() {
  Stop();
}

bool ChildProcess::Running() const {
  if (pid_ <= 0 || ended_) return false;
  if (::waitpid(pid_, &status_, WNOHANG) == 0) return true;
  ended_ = true;
  return false;
}

void ChildProcess::Signal(int sig) const {
  if (Running()) ::kill(pid_, sig);
}

int ChildProcess::Wait(int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    if (!Running()) return status_;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!Running()) return status_;
  Stop(0);
  return -1;
}

int ChildProcess::Stop(int graceMs) {
  if (pid_ <= 0 || ended_) return status_;
  ::kill(pid_, SIGTERM);
  for (int waited = 0; waited < graceMs; waited += 10) {
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
      ended_ = true;
      return status_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status_, 0);
  ended_ = true;
  return status_;
}
