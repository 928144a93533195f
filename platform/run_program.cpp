#include "platform/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "platform/paths.h"

extern char** environ;

namespace platform {

std::string NativeProgramPath(std::string_view windowsPath) {
  std::string path = ToNativePath(windowsPath);
  std::error_code ec;
  if (path.size() > 4 && path.ends_with(".exe") && !std::filesystem::exists(path, ec)) {
    path.resize(path.size() - 4);
  }
  return path;
}

WinError RunProgramHidden(std::string_view windowsPath, const std::vector<std::string>& args) {
  const std::string program = NativeProgramPath(windowsPath);
  if (program.empty()) return kErrorFileNotFound;

  // Everything the child needs is built before fork; after it only calls that
  // are safe in a child of a possibly threaded process.
  std::vector<std::string> argStrings;
  argStrings.push_back(program);
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStrings;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry = *e;
    if (!entry.starts_with("CORVANE_ROOT=")) envStrings.emplace_back(entry);
  }
  envStrings.push_back("CORVANE_ROOT=" + Root());
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  // The grandchild reports a failed exec through this pipe; a successful exec
  // closes it (close-on-exec), which the parent reads as end of file.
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
    // The middle process ends at once, so the program is adopted by init and
    // nobody has to wait for it.
    const pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    ::setsid();
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, 0);
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != pipeFds[1]) ::close(fd);
    }
    ::execve(argv[0], argv.data(), envp.data());
    const int err = errno;
    const std::uint8_t msg[4] = {static_cast<std::uint8_t>(err), static_cast<std::uint8_t>(err >> 8),
                                 static_cast<std::uint8_t>(err >> 16), static_cast<std::uint8_t>(err >> 24)};
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], msg, sizeof msg);
    ::_exit(127);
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
    result = WinErrorFromErrno(msg[0] | (msg[1] << 8) | (msg[2] << 16) | (msg[3] << 24));
    if (result == kErrorSuccess) result = kErrorGenFailure;
  }
  return result;
}

}  // namespace platform
