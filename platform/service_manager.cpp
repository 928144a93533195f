#include "platform/service_manager.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/last_error.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/run_program.h"
#include "platform/service_protocol.h"

extern char** environ;

namespace platform {

namespace {

// Rights any user may hold on a service: reading it and the controls a service
// opens to everyone (it checks the sender's credentials again itself).
constexpr std::uint32_t kUserServiceRights = kServiceQueryConfig | kServiceQueryStatus |
                                             kServiceEnumerateDependents | kServiceInterrogate |
                                             kServiceUserDefinedControl | kReadControl;
constexpr std::uint32_t kUserManagerRights =
    kScManagerConnect | 0x0004 /* enumerate */ | 0x0010 /* lock */ | kReadControl;

constexpr int kControlTimeoutSeconds = 30;
constexpr int kStartTimeoutMs = 30000;

bool IsRoot() {
  return ::geteuid() == 0;
}

bool Fail(WinError err) {
  SetLastError(err);
  return false;
}

std::string RecordPath(std::string_view name) {
  return std::string(kServicesKey) + "\\" + std::string(name);
}

std::string DriverMarker(std::string_view name) {
  return svcwire::SocketPath(name) + ".driver";
}

bool IsDriver(std::uint32_t type) {
  return type == kServiceKernelDriver || type == kServiceFileSystemDriver;
}

// Reads a service record; kErrorServiceDoesNotExist when there is none.
WinError ReadRecord(std::string_view name, ServiceConfig& config, bool& markedForDelete) {
  RegistryKey key;
  if (key.Open(RecordPath(name), false, false) != kErrorSuccess) return kErrorServiceDoesNotExist;
  config = ServiceConfig{};
  config.name = std::string(name);
  std::uint32_t value = 0;
  key.ReadString("DisplayName", config.displayName);
  key.ReadString("ImagePath", config.imagePath);
  if (key.ReadDword("Type", value) == kErrorSuccess) config.serviceType = value;
  if (key.ReadDword("Start", value) == kErrorSuccess) config.startType = value;
  if (key.ReadDword("ErrorControl", value) == kErrorSuccess) config.errorControl = value;
  markedForDelete = key.ReadDword("DeleteFlag", value) == kErrorSuccess && value != 0;
  return kErrorSuccess;
}

bool ReadExactly(int fd, std::uint8_t* buf, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::recv(fd, buf + done, n - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

WinError SpawnDetached(const std::string& name, const std::string& image) {
  // Everything the child needs is prepared before fork: only exec-safe calls after it.
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return WinErrorFromErrno(errno);
  const int readyFd = 200;  // the number the service finds in CORVANE_SERVICE_READY_FD
  std::vector<std::string> envStrings;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry = *e;
    if (entry.starts_with("CORVANE_SERVICE_") || entry.starts_with("CORVANE_ROOT=")) continue;
    envStrings.emplace_back(entry);
  }
  envStrings.push_back("CORVANE_ROOT=" + Root());
  envStrings.push_back("CORVANE_SERVICE_NAME=" + name);
  envStrings.push_back("CORVANE_SERVICE_READY_FD=" + std::to_string(readyFd));
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string imageCopy = image;
  char* argv[] = {imageCopy.data(), nullptr};
  std::string logPath = svcwire::SocketPath(name);
  logPath.replace(logPath.size() - 5, 5, ".log");

  const pid_t child = ::fork();
  if (child < 0) {
    const int err = errno;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return WinErrorFromErrno(err);
  }
  if (child == 0) {
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    ::umask(022);
    if (::chdir("/") != 0) ::_exit(127);
    const int devNull = ::open("/dev/null", O_RDWR);
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (log < 0) log = devNull;
    ::dup2(devNull, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    if (pipeFds[1] == readyFd) {
      ::fcntl(readyFd, F_SETFD, 0);
    } else {
      ::dup2(pipeFds[1], readyFd);  // dup2 clears close-on-exec
    }
    // Nothing of the caller's but the ready pipe reaches the service.
    ::close_range(3, readyFd - 1, 0);
    ::close_range(readyFd + 1, ~0u, 0);
    ::execve(argv[0], argv, envp.data());
    const int err = errno;
    const std::uint8_t msg[5] = {'E', static_cast<std::uint8_t>(err), static_cast<std::uint8_t>(err >> 8),
                                 static_cast<std::uint8_t>(err >> 16), static_cast<std::uint8_t>(err >> 24)};
    [[maybe_unused]] const ssize_t n = ::write(readyFd, msg, sizeof msg);
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }

  // The service writes 'R' once it listens; exec failure writes 'E' and errno;
  // end of file means it died first.
  std::uint8_t msg[5] = {};
  std::size_t got = 0;
  WinError result = kErrorServiceRequestTimeout;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{pipeFds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = ::read(pipeFds[0], msg + got, sizeof msg - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      result = kErrorProcessAborted;
      break;
    }
    got += static_cast<std::size_t>(n);
    if (msg[0] == 'R') {
      result = kErrorSuccess;
      break;
    }
    if (msg[0] != 'E') {
      result = kErrorProcessAborted;
      break;
    }
    if (got == sizeof msg) {
      const int err = msg[1] | (msg[2] << 8) | (msg[3] << 16) | (msg[4] << 24);
      result = err == ENOEXEC ? kErrorBadExeFormat : WinErrorFromErrno(err);
      break;
    }
  }
  ::close(pipeFds[0]);
  return result;
}

bool Has(std::uint32_t granted, std::uint32_t needed) {
  return (granted & needed) == needed;
}

}  // namespace

WinError SendServiceControl(std::string_view name, std::uint32_t control, ServiceStatus& status) {
  const std::string path = svcwire::SocketPath(name);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return kErrorServiceNotActive;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return WinErrorFromErrno(errno);
  WinError result = kErrorSuccess;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    result = kErrorServiceNotActive;
  } else {
    const timeval timeout{kControlTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    ucred peer{};
    socklen_t peerLen = sizeof peer;
    const bool havePeer = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLen) == 0;
    const auto request = svcwire::EncodeRequest(control);
    std::array<std::uint8_t, svcwire::kMessageSize> answer{};
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()) ||
        !ReadExactly(fd, answer.data(), answer.size())) {
      result = kErrorServiceRequestTimeout;
    } else if (const auto reply = svcwire::DecodeReply(answer)) {
      result = reply->error;
      status.dwCurrentState = reply->state;
      status.dwControlsAccepted = reply->accepted;
      status.dwProcessId = havePeer ? static_cast<std::uint32_t>(peer.pid) : 0;
    } else {
      result = kErrorInvalidData;
    }
  }
  ::close(fd);
  return result;
}

bool ServiceManager::Open(std::uint32_t access) {
  open_ = false;
  if ((access & ~kUserManagerRights) != 0 && !IsRoot()) return Fail(kErrorAccessDenied);
  // The service records and the running services' sockets live under the
  // machine's root folder; a caller who cannot enter it cannot reach them.
  // A root that does not exist yet is made by the first record written.
  if (::faccessat(AT_FDCWD, Root().c_str(), X_OK, AT_EACCESS) != 0 && errno != ENOENT)
    return Fail(WinErrorFromErrno(errno));
  open_ = true;
  access_ = access;
  return true;
}

ServiceHandle ServiceManager::OpenService(std::string_view name, std::uint32_t access) {
  ServiceHandle handle;
  if (!open_) {
    SetLastError(kErrorInvalidHandle);
    return handle;
  }
  if (!svcwire::ValidServiceName(name)) {
    SetLastError(kErrorInvalidName);
    return handle;
  }
  ServiceConfig config;
  bool marked = false;
  if (const WinError err = ReadRecord(name, config, marked); err != kErrorSuccess) {
    SetLastError(err);
    return handle;
  }
  if ((access & ~kUserServiceRights) != 0 && !IsRoot()) {
    SetLastError(kErrorAccessDenied);
    return handle;
  }
  handle.name_ = std::string(name);
  handle.access_ = access;
  return handle;
}

ServiceHandle ServiceManager::CreateService(const ServiceConfig& config, std::uint32_t access) {
  ServiceHandle handle;
  if (!open_) {
    SetLastError(kErrorInvalidHandle);
    return handle;
  }
  if (!Has(access_, kScManagerCreateService) || !IsRoot()) {
    SetLastError(kErrorAccessDenied);
    return handle;
  }
  if (!svcwire::ValidServiceName(config.name)) {
    SetLastError(kErrorInvalidName);
    return handle;
  }
  if (config.imagePath.empty()) {
    SetLastError(kErrorInvalidParameter);
    return handle;
  }
  RegistryKey existing;
  if (existing.Open(RecordPath(config.name), false, false) == kErrorSuccess) {
    SetLastError(kErrorServiceExists);
    return handle;
  }
  RegistryKey key;
  WinError err = key.Open(RecordPath(config.name), true, true);
  if (err == kErrorSuccess) err = key.WriteString("DisplayName", config.displayName);
  if (err == kErrorSuccess) err = key.WriteDword("Type", config.serviceType);
  if (err == kErrorSuccess) err = key.WriteDword("Start", config.startType);
  if (err == kErrorSuccess) err = key.WriteDword("ErrorControl", config.errorControl);
  if (err == kErrorSuccess) err = key.WriteString("ImagePath", config.imagePath);
  if (err == kErrorSuccess && !IsDriver(config.serviceType))
    err = key.WriteString("ObjectName", "LocalSystem");
  if (err != kErrorSuccess) {
    DeleteKeyTree(RecordPath(config.name));
    SetLastError(err);
    return handle;
  }
  handle.name_ = config.name;
  handle.access_ = access;
  return handle;
}

bool ServiceHandle::ReadOwnRecord(std::uint32_t right, bool rootOnly, ServiceConfig& config,
                                  bool& marked) const {
  if (!IsOpen()) return Fail(kErrorInvalidHandle);
  if (!Has(access_, right) || (rootOnly && !IsRoot())) return Fail(kErrorAccessDenied);
  if (const WinError err = ReadRecord(name_, config, marked); err != kErrorSuccess) return Fail(err);
  return true;
}

bool ServiceHandle::QueryConfig(ServiceConfig& config) {
  bool marked = false;
  return ReadOwnRecord(kServiceQueryConfig, false, config, marked);
}

bool ServiceHandle::QueryStatus(ServiceStatus& status) {
  ServiceConfig config;
  bool marked = false;
  if (!ReadOwnRecord(kServiceQueryStatus, false, config, marked)) return false;
  status = ServiceStatus{};
  status.dwServiceType = config.serviceType;
  if (IsDriver(config.serviceType)) {
    status.dwCurrentState = std::filesystem::exists(DriverMarker(name_)) ? kServiceRunning : kServiceStopped;
    status.dwControlsAccepted = status.dwCurrentState == kServiceRunning ? kServiceAcceptStop : 0;
    return true;
  }
  if (SendServiceControl(name_, kServiceControlInterrogate, status) != kErrorSuccess) {
    status.dwCurrentState = kServiceStopped;
    status.dwControlsAccepted = 0;
    status.dwProcessId = 0;
  }
  status.dwServiceType = config.serviceType;
  return true;
}

bool ServiceHandle::Start() {
  ServiceConfig config;
  bool marked = false;
  if (!ReadOwnRecord(kServiceStart, true, config, marked)) return false;
  if (marked) return Fail(kErrorServiceMarkedForDelete);
  if (config.startType == kServiceDisabled) return Fail(kErrorServiceDisabled);
  const std::string image = NativeProgramPath(config.imagePath);

  std::error_code ec;
  std::filesystem::create_directories(svcwire::ServicesFolder(), ec);
  ::chmod(svcwire::ServicesFolder().c_str(), 0755);

  if (IsDriver(config.serviceType)) {
    // A driver here is a file the system loads; starting it records that it runs.
    if (!std::filesystem::exists(image)) return Fail(kErrorFileNotFound);
    if (std::filesystem::exists(DriverMarker(name_))) return Fail(kErrorServiceAlreadyRunning);
    const int fd = ::open(DriverMarker(name_).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(WinErrorFromErrno(errno));
    ::close(fd);
    return true;
  }
  ServiceStatus status;
  if (SendServiceControl(name_, kServiceControlInterrogate, status) == kErrorSuccess) {
    return Fail(kErrorServiceAlreadyRunning);
  }
  if (const WinError err = SpawnDetached(name_, image); err != kErrorSuccess) return Fail(err);
  return true;
}

bool ServiceHandle::Control(std::uint32_t control, ServiceStatus& status) {
  if (!IsOpen()) return Fail(kErrorInvalidHandle);
  std::uint32_t needed = 0;
  switch (control) {
    case kServiceControlStop:
      needed = kServiceStop;
      break;
    case kServiceControlPause:
    case kServiceControlContinue:
      needed = kServicePauseContinue;
      break;
    case kServiceControlInterrogate:
      needed = kServiceInterrogate;
      break;
    default:
      // Shutdown comes only from the system; user-defined codes are 128 … 255.
      if (control < 128 || control > 255) return Fail(kErrorInvalidParameter);
      needed = kServiceUserDefinedControl;
  }
  ServiceConfig config;
  bool marked = false;
  if (!ReadOwnRecord(needed, false, config, marked)) return false;
  status = ServiceStatus{};
  status.dwServiceType = config.serviceType;
  if (IsDriver(config.serviceType)) {
    if (!std::filesystem::exists(DriverMarker(name_))) return Fail(kErrorServiceNotActive);
    if (control != kServiceControlStop) return Fail(kErrorInvalidServiceControl);
    std::filesystem::remove(DriverMarker(name_));
    status.dwCurrentState = kServiceStopped;
    if (marked) DeleteKeyTree(RecordPath(name_));
    return true;
  }
  if (const WinError err = SendServiceControl(name_, control, status); err != kErrorSuccess) return Fail(err);
  status.dwServiceType = config.serviceType;
  return true;
}

bool ServiceHandle::Delete() {
  ServiceConfig config;
  bool marked = false;
  if (!ReadOwnRecord(kDelete, true, config, marked)) return false;
  if (marked) return Fail(kErrorServiceMarkedForDelete);
  ServiceStatus status;
  const bool running = IsDriver(config.serviceType)
                           ? std::filesystem::exists(DriverMarker(name_))
                           : SendServiceControl(name_, kServiceControlInterrogate, status) == kErrorSuccess;
  if (running) {
    // Removed once it stops, as the Windows manager does.
    RegistryKey key;
    WinError err = key.Open(RecordPath(name_), true, false);
    if (err == kErrorSuccess) err = key.WriteDword("DeleteFlag", 1);
    if (err != kErrorSuccess) return Fail(err);
    return true;
  }
  if (const WinError err = DeleteKeyTree(RecordPath(name_)); err != kErrorSuccess) return Fail(err);
  return true;
}

}  // namespace platform
