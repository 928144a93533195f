#include "platform/service_dispatcher.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/registry.h"
#include "platform/service_manager.h"
#include "platform/service_protocol.h"

namespace platform {

namespace {

constexpr int kRequestTimeoutSeconds = 2;
constexpr std::uint32_t kAccepted = kServiceAcceptStop | kServiceAcceptPauseContinue | kServiceAcceptShutdown;

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) {
             return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
           };
           return lower(x) == lower(y);
         });
}

// Tells the manager that the service listens: one byte on the pipe it passed.
void SignalReady() {
  const char* env = std::getenv("CORVANE_SERVICE_READY_FD");
  if (env == nullptr) return;
  char* end = nullptr;
  const long fd = std::strtol(env, &end, 10);
  if (end == env || *end != '\0' || fd < 3 || fd > 1023) return;
  struct stat st {};
  if (::fstat(static_cast<int>(fd), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  const char ready = 'R';
  [[maybe_unused]] const ssize_t n = ::write(static_cast<int>(fd), &ready, 1);
  ::close(static_cast<int>(fd));
}

// The services folder must belong to us and be writable by nobody else, or
// another user could put a socket of their own in the service's place.
bool SafeFolder(const std::string& folder) {
  ::mkdir(folder.c_str(), 0755);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool ReadRequest(int fd, std::array<std::uint8_t, svcwire::kMessageSize>& buf) {
  std::size_t done = 0;
  while (done < buf.size()) {
    const ssize_t got = ::recv(fd, buf.data() + done, buf.size() - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

void Reply(int fd, WinError error, std::uint32_t state) {
  const auto bytes = svcwire::EncodeReply({error, state, kAccepted});
  [[maybe_unused]] const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// A record marked for deletion while the service ran goes when it stops.
void DeleteIfMarked(const std::string& name) {
  const std::string path = std::string(kServicesKey) + "\\" + name;
  RegistryKey key;
  std::uint32_t flag = 0;
  if (key.Open(path, false, false) == kErrorSuccess && key.ReadDword("DeleteFlag", flag) == kErrorSuccess &&
      flag != 0) {
    key.Close();
    DeleteKeyTree(path);
  }
}

}  // namespace

WinError RunServiceDispatcher(const ServiceDefinition& definition) {
  const char* startedAs = std::getenv("CORVANE_SERVICE_NAME");
  if (startedAs == nullptr || !EqualNoCase(startedAs, definition.name) ||
      !svcwire::ValidServiceName(definition.name)) {
    return kErrorFailedServiceControllerConnect;
  }
  const std::string folder = svcwire::ServicesFolder();
  if (!SafeFolder(folder)) return kErrorAccessDenied;
  const std::string socketPath = svcwire::SocketPath(definition.name);

  // One process per service: the lock is held for the whole run and released
  // by the kernel when the process ends, however it ends.
  const std::string lockPath = socketPath.substr(0, socketPath.size() - 5) + ".lock";
  const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) return WinErrorFromErrno(errno);
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock);
    return kErrorServiceAlreadyRunning;
  }

  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof addr.sun_path) {
    ::close(lock);
    return kErrorInvalidName;
  }
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    ::close(lock);
    return WinErrorFromErrno(errno);
  }
  ::unlink(socketPath.c_str());  // left by a run that ended without a stop
  if (::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(socketPath.c_str(), 0666) != 0 || ::listen(listener, 16) != 0) {
    const WinError err = WinErrorFromErrno(errno);
    ::close(listener);
    ::unlink(socketPath.c_str());
    ::close(lock);
    return err;
  }
  SignalReady();

  std::uint32_t state = kServiceRunning;
  while (state != kServiceStopped) {
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) continue;
      break;
    }
    ucred peer{};
    socklen_t peerLen = sizeof peer;
    const bool fromRoot =
        ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &peerLen) == 0 && peer.uid == 0;
    const timeval timeout{kRequestTimeoutSeconds, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

    std::array<std::uint8_t, svcwire::kMessageSize> buf{};
    const auto control = ReadRequest(client, buf) ? svcwire::DecodeRequest(buf) : std::nullopt;
    if (!control) {
      ::close(client);  // not a request: no answer
      continue;
    }
    const bool standard = *control == kServiceControlStop || *control == kServiceControlPause ||
                          *control == kServiceControlContinue || *control == kServiceControlShutdown;
    const bool userCode = std::find(definition.userCodes.begin(), definition.userCodes.end(), *control) !=
                          definition.userCodes.end();
    if (*control == kServiceControlInterrogate) {
      Reply(client, kErrorSuccess, state);
    } else if (standard && !fromRoot) {
      Reply(client, kErrorAccessDenied, state);
    } else if (standard) {
      if (*control == kServiceControlPause) state = kServicePaused;
      if (*control == kServiceControlContinue) state = kServiceRunning;
      const bool stopping = *control == kServiceControlStop || *control == kServiceControlShutdown;
      if (definition.handler) definition.handler(*control);
      if (stopping) {
        // Gone from the socket before the sender hears of it.
        state = kServiceStopped;
        ::close(listener);
        ::unlink(socketPath.c_str());
      }
      Reply(client, kErrorSuccess, state);
    } else if (userCode && *control >= 128 && *control <= 255) {
      if (definition.handler) definition.handler(*control);
      Reply(client, kErrorSuccess, state);
    } else {
      Reply(client, kErrorInvalidServiceControl, state);
    }
    ::close(client);
  }
  if (state != kServiceStopped) {
    ::close(listener);
    ::unlink(socketPath.c_str());
  }
  DeleteIfMarked(definition.name);
  ::close(lock);
  return kErrorSuccess;
}

}  // namespace platform
