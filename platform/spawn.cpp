// SPDX-License-Identifier: Apache-2.0
#include "platform/spawn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "platform/paths.h"

extern char** environ;

namespace platform {

namespace {

// Closes every descriptor from 3 up but the two given (-1: none).
void CloseAllBut(int a, int b) {
  const int low = a < b ? a : b;
  const int high = a < b ? b : a;
  unsigned from = 3;
  for (const int keep : {low, high}) {
    if (keep < static_cast<int>(from)) continue;
    if (keep > static_cast<int>(from)) ::close_range(from, static_cast<unsigned>(keep) - 1, 0);
    from = static_cast<unsigned>(keep) + 1;
  }
  ::close_range(from, ~0u, 0);
}

// Only calls that are safe in the child of a threaded process, from fork to exec.
[[noreturn]] void ExecChild(const DetachedProgram& p, char* const* argv, char* const* envp, int errorFd) {
  ::setsid();
  const pid_t grandchild = ::fork();
  if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
  if (p.resetDirectoryAndMask) {
    ::umask(022);
    if (::chdir("/") != 0) ::_exit(127);
  }
  const int devNull = ::open("/dev/null", O_RDWR);
  if (devNull >= 0) ::dup2(devNull, 0);
  if (!p.outputPath.empty()) {
    int out = ::open(p.outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) out = devNull;
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
  }
  // The kept descriptor takes its number first; the error pipe must not sit there.
  if (errorFd == p.keepAs) {
    const int moved = ::fcntl(errorFd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) ::_exit(127);
    errorFd = moved;
  }
  if (p.keep >= 0) {
    if (p.keep == p.keepAs) {
      ::fcntl(p.keepAs, F_SETFD, 0);
    } else {
      ::dup2(p.keep, p.keepAs);  // dup2 clears close-on-exec
    }
  }
  // Nothing else of the caller's reaches the program; the error pipe closes at exec.
  CloseAllBut(p.keepAs, errorFd);
  ::execve(argv[0], argv, envp);
  const int err = errno;
  const std::uint8_t msg[4] = {static_cast<std::uint8_t>(err), static_cast<std::uint8_t>(err >> 8),
                               static_cast<std::uint8_t>(err >> 16), static_cast<std::uint8_t>(err >> 24)};
  [[maybe_unused]] const ssize_t n = ::write(errorFd, msg, sizeof msg);
  ::_exit(127);
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::vector<std::string> EnvironmentForChild(const std::vector<std::string>& dropPrefixes) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry = *e;
    bool drop = entry.starts_with("CORVANE_ROOT=");
    for (const std::string& prefix : dropPrefixes) drop = drop || entry.starts_with(prefix);
    if (!drop) env.emplace_back(entry);
  }
  env.push_back("CORVANE_ROOT=" + Root());
  return env;
}

WinError StartDetached(const DetachedProgram& program) {
  if (program.argv.empty() || program.argv[0].empty()) return kErrorFileNotFound;
  // Everything the child needs is built before fork.
  std::vector<std::string> argStrings = program.argv;
  std::vector<std::string> envStrings = program.env;
  const std::vector<char*> argv = Pointers(argStrings);
  const std::vector<char*> envp = Pointers(envStrings);

  // A failed exec writes its errno here; a successful one closes the pipe,
  // which the parent reads as end of file.
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return WinErrorFromErrno(errno);
  const pid_t child = ::fork();
  if (child < 0) {
    const int err = errno;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return WinErrorFromErrno(err);
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    ExecChild(program, argv.data(), envp.data(), pipeFds[1]);
  }
  ::close(pipeFds[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  WinError result = kErrorSuccess;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result = kErrorGenFailure;
  std::uint8_t msg[4] = {};
  std::size_t got = 0;
  while (result == kErrorSuccess && got < sizeof msg) {
    const ssize_t n = ::read(pipeFds[0], msg + got, sizeof msg - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(pipeFds[0]);
  if (result == kErrorSuccess && got == sizeof msg) {
    const int err = msg[0] | (msg[1] << 8) | (msg[2] << 16) | (msg[3] << 24);
    result = err == ENOEXEC ? kErrorBadExeFormat : WinErrorFromErrno(err);
    if (result == kErrorSuccess) result = kErrorGenFailure;
  }
  return result;
}

}  // namespace platform
