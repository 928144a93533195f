// SPDX-License-Identifier: Apache-2.0
#include "platform/service_manager.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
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
#include "platform/service_manager_systemd.h"
#include "platform/service_protocol.h"
#include "platform/sleep.h"
#include "platform/spawn.h"
#include "platform/trust.h"

namespace platform {

namespace {

// Rights any user may hold on a service: reading it and the controls a service
// opens to everyone (it checks the sender's credentials again itself).
constexpr std::uint32_t kUserServiceRights = kServiceQueryConfig | kServiceQueryStatus |
                                             kServiceEnumerateDependents | kServiceInterrogate |
                                             kServiceUserDefinedControl | kReadControl;
constexpr std::uint32_t kUserManagerRights =
    kScManagerConnect | 0x0004 /* enumerate */ | 0x0010 /* lock */ | kReadControl;

constexpr int kStatusTimeoutMs = 2000;
constexpr unsigned kConnectRetryMs = 5;
constexpr std::size_t kPassedAnswerLimit = 4096;
constexpr int kStartTimeoutMs = 30000;
constexpr int kReadyFd = 200;  // the number the service finds in CORVANE_SERVICE_READY_FD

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

// Whether the service's process is there: its socket takes connections (a
// busy one that does not answer in time counts as there).
bool ServiceListens(std::string_view name) {
  ServiceStatus status;
  return SendServiceControl(name, kServiceControlInterrogate, status, nullptr, kStatusTimeoutMs) !=
         kErrorServiceNotActive;
}

// Reads a service record; kErrorServiceDoesNotExist when there is none. A
// record marked for deletion whose service is no longer there (it died
// without a stop) is removed here, by root, and is gone for every caller.
WinError ReadRecord(std::string_view name, ServiceConfig& config, bool& markedForDelete) {
  markedForDelete = false;
  if (systemd_service::Manages(name)) return systemd_service::Read(name, config);
  RegistryKey key;
  // A record root may not trust is refused as it is (the reason is on stderr).
  if (const WinError err = key.Open(RecordPath(name), false, false); err != kErrorSuccess)
    return err == kErrorAccessDenied ? err : kErrorServiceDoesNotExist;
  config = ServiceConfig{};
  config.name = std::string(name);
  std::uint32_t value = 0;
  key.ReadString("DisplayName", config.displayName);
  key.ReadString("ImagePath", config.imagePath);
  if (key.ReadDword("Type", value) == kErrorSuccess) config.serviceType = value;
  if (key.ReadDword("Start", value) == kErrorSuccess) config.startType = value;
  if (key.ReadDword("ErrorControl", value) == kErrorSuccess) config.errorControl = value;
  markedForDelete = key.ReadDword("DeleteFlag", value) == kErrorSuccess && value != 0;
  if (markedForDelete) {
    const bool running =
        IsDriver(config.serviceType) ? std::filesystem::exists(DriverMarker(name)) : ServiceListens(name);
    if (!running) {
      key.Close();
      if (IsRoot()) DeleteKeyTree(RecordPath(name));
      return kErrorServiceDoesNotExist;
    }
  }
  return kErrorSuccess;
}

// The reply within the deadline, and a descriptor passed along with it (-1: none).
bool ReceiveReply(int fd, std::chrono::steady_clock::time_point deadline,
                  std::array<std::uint8_t, svcwire::kMessageSize>& reply, int& passed) {
  std::size_t done = 0;
  while (done < reply.size()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    iovec iov{reply.data() + done, reply.size() - done};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(fd, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t i = 0; i < count; ++i) {
        int received = -1;
        std::memcpy(&received, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
        if (passed < 0) {
          passed = received;
        } else {
          ::close(received);
        }
      }
    }
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// The bytes of a pipe the service passed: all that is in it, at most limit.
std::vector<std::uint8_t> ReadPassedAnswer(int fd, std::size_t limit) {
  std::vector<std::uint8_t> bytes;
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  std::uint8_t buf[1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
    if (bytes.size() > limit) break;
  }
  return bytes;
}

// Starts the service's program and waits until it listens: it writes 'R' on
// the pipe it finds under CORVANE_SERVICE_READY_FD; end of file means it died first.
WinError StartServiceProgram(const std::string& name, const std::string& image) {
  int readyFds[2];
  if (::pipe2(readyFds, O_CLOEXEC) != 0) return WinErrorFromErrno(errno);
  DetachedProgram program;
  program.argv = {image};
  program.env = EnvironmentForChild({"CORVANE_SERVICE_"});
  program.env.push_back("CORVANE_SERVICE_NAME=" + name);
  program.env.push_back("CORVANE_SERVICE_READY_FD=" + std::to_string(kReadyFd));
  program.outputPath = svcwire::SocketPath(name);
  program.outputPath.replace(program.outputPath.size() - 5, 5, ".log");
  program.keep = readyFds[1];
  program.keepAs = kReadyFd;
  program.resetDirectoryAndMask = true;
  const WinError started = StartDetached(program);
  ::close(readyFds[1]);
  if (started != kErrorSuccess) {
    ::close(readyFds[0]);
    return started;
  }

  WinError result = kErrorServiceRequestTimeout;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{readyFds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char msg = 0;
    const ssize_t n = ::read(readyFds[0], &msg, 1);
    if (n < 0 && errno == EINTR) continue;
    result = n == 1 && msg == 'R' ? kErrorSuccess : kErrorProcessAborted;
    break;
  }
  ::close(readyFds[0]);
  return result;
}

bool Has(std::uint32_t granted, std::uint32_t needed) {
  return (granted & needed) == needed;
}

}  // namespace

bool ServiceRunsUnderSystemd(std::string_view name) {
  return systemd_service::Manages(name);
}

WinError SendServiceControl(std::string_view name, std::uint32_t control, ServiceStatus& status,
                            std::vector<std::uint8_t>* answer, int timeoutMs) {
  if (answer != nullptr) answer->clear();
  const std::string path = svcwire::SocketPath(name);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return kErrorServiceNotActive;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return WinErrorFromErrno(errno);
  // A service whose queue of connections is full answers EAGAIN: busy, not gone.
  for (;;) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) break;
    const int err = errno;
    if (err == EINTR) continue;
    if (err == EAGAIN && std::chrono::steady_clock::now() < deadline) {
      SleepMs(kConnectRetryMs);
      continue;
    }
    ::close(fd);
    return err == EAGAIN ? kErrorServiceRequestTimeout : kErrorServiceNotActive;
  }
  ucred peer{};
  socklen_t peerLen = sizeof peer;
  const bool havePeer = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLen) == 0;
  const auto request = svcwire::EncodeRequest(control);
  std::array<std::uint8_t, svcwire::kMessageSize> reply{};
  int passed = -1;
  WinError result = kErrorSuccess;
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()) ||
      !ReceiveReply(fd, deadline, reply, passed)) {
    result = kErrorServiceRequestTimeout;
  } else if (const auto decoded = svcwire::DecodeReply(reply)) {
    result = decoded->error;
    status.dwCurrentState = decoded->state;
    status.dwControlsAccepted = decoded->accepted;
    status.dwProcessId = havePeer ? static_cast<std::uint32_t>(peer.pid) : 0;
    if (answer != nullptr && passed >= 0) *answer = ReadPassedAnswer(passed, kPassedAnswerLimit);
  } else {
    result = kErrorInvalidData;
  }
  if (passed >= 0) ::close(passed);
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
  if (systemd_service::Manages(config.name)) {
    // The unit names the program; creating the service enables it.
    if (const WinError err = systemd_service::Create(config.name); err != kErrorSuccess) {
      SetLastError(err);
      return handle;
    }
    handle.name_ = config.name;
    handle.access_ = access;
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
  if (systemd_service::Manages(name_)) {
    const WinError err = systemd_service::QueryStatus(name_, status);
    return err == kErrorSuccess || Fail(err);
  }
  status = ServiceStatus{};
  status.dwServiceType = config.serviceType;
  if (IsDriver(config.serviceType)) {
    status.dwCurrentState = std::filesystem::exists(DriverMarker(name_)) ? kServiceRunning : kServiceStopped;
    status.dwControlsAccepted = status.dwCurrentState == kServiceRunning ? kServiceAcceptStop : 0;
    return true;
  }
  // Nothing listening is a stopped service; a service that does not answer in
  // time is an error, never "stopped".
  const WinError err =
      SendServiceControl(name_, kServiceControlInterrogate, status, nullptr, kStatusTimeoutMs);
  if (err == kErrorServiceNotActive) {
    status.dwCurrentState = kServiceStopped;
    status.dwControlsAccepted = 0;
    status.dwProcessId = 0;
  } else if (err != kErrorSuccess) {
    return Fail(err);
  }
  status.dwServiceType = config.serviceType;
  return true;
}

bool ServiceHandle::Start() {
  ServiceConfig config;
  bool marked = false;
  if (!ReadOwnRecord(kServiceStart, true, config, marked)) return false;
  if (systemd_service::Manages(name_)) {
    const WinError err = systemd_service::Start(name_);
    return err == kErrorSuccess || Fail(err);
  }
  if (marked) return Fail(kErrorServiceMarkedForDelete);
  if (config.startType == kServiceDisabled) return Fail(kErrorServiceDisabled);
  const std::string image = NativeProgramPath(config.imagePath);
  // Root runs the program: it must be root's alone, as the record is.
  if (!IsDriver(config.serviceType) && !RootMayTrust(image)) return Fail(kErrorAccessDenied);

  MakeSharedFolder(svcwire::ServicesFolder());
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
  if (const WinError err =
          SendServiceControl(name_, kServiceControlInterrogate, status, nullptr, kStatusTimeoutMs);
      err != kErrorServiceNotActive) {
    return Fail(err == kErrorSuccess ? kErrorServiceAlreadyRunning : err);
  }
  if (const WinError err = StartServiceProgram(name_, image); err != kErrorSuccess) return Fail(err);
  return true;
}

bool ServiceHandle::Control(std::uint32_t control, ServiceStatus& status, std::vector<std::uint8_t>* answer) {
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
  if (control == kServiceControlStop && systemd_service::Manages(name_)) {
    if (!IsRoot()) return Fail(kErrorAccessDenied);
    const WinError err = systemd_service::Stop(name_, status);
    return err == kErrorSuccess || Fail(err);
  }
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
  if (const WinError err = SendServiceControl(name_, control, status, answer, timeoutMs_);
      err != kErrorSuccess)
    return Fail(err);
  status.dwServiceType = config.serviceType;
  return true;
}

bool ServiceHandle::Delete() {
  ServiceConfig config;
  bool marked = false;
  if (!ReadOwnRecord(kDelete, true, config, marked)) return false;
  if (systemd_service::Manages(name_)) {
    const WinError err = systemd_service::Delete(name_);
    return err == kErrorSuccess || Fail(err);
  }
  if (marked) return Fail(kErrorServiceMarkedForDelete);
  const bool running =
      IsDriver(config.serviceType) ? std::filesystem::exists(DriverMarker(name_)) : ServiceListens(name_);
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
