// SPDX-License-Identifier: Apache-2.0
#include "platform/service_dispatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/registry.h"
#include "platform/service_manager.h"
#include "platform/service_protocol.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kAccepted = kServiceAcceptStop | kServiceAcceptPauseContinue | kServiceAcceptShutdown;
// Answers travel as a pipe; one this small fits its buffer whole.
constexpr std::size_t kAnswerLimit = 4096;
// How long a stop waits for the connections still being served.
constexpr auto kDrainTime = std::chrono::seconds(5);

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
  if (::mkdir(folder.c_str(), 0755) == 0) ::chmod(folder.c_str(), 0755);  // whatever the umask
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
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

// The listening socket systemd passed for this service's path, or -1 when it
// passed none (then the service makes its own).
int ActivatedSocket(const std::string& name, const std::string& socketPath) {
  if (::sd_listen_fds(1) != 1) return -1;
  const int fd = SD_LISTEN_FDS_START;
  if (::sd_is_socket_unix(fd, SOCK_STREAM, 1, socketPath.c_str(), 0) <= 0) {
    std::fprintf(stderr, "%s: the socket systemd passed is not %s\n", name.c_str(), socketPath.c_str());
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

// The write end of the pipe that wakes the accept loop: a stopping signal or a stop control.
std::atomic<int> g_wake{-1};

void Wake() {
  const int fd = g_wake.load();
  if (fd < 0) return;
  const char c = 'W';
  [[maybe_unused]] const ssize_t n = ::write(fd, &c, 1);
}

std::atomic<bool> g_stopSignal{false};

void OnStopSignal(int) {
  g_stopSignal.store(true);
  Wake();
}

// Exactly one request before the deadline: 16 bytes, nothing more in the same
// write. False for anything else (short, long, slow, two at once).
bool ReadOneRequest(int fd, Clock::time_point deadline,
                    std::array<std::uint8_t, svcwire::kMessageSize>& out) {
  std::array<std::uint8_t, svcwire::kMessageSize + 1> raw{};
  std::size_t got = 0;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::recv(fd, raw.data() + got, raw.size() - got, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
    if (got > svcwire::kMessageSize) return false;
    if (got == svcwire::kMessageSize) {
      std::uint8_t extra = 0;
      if (::recv(fd, &extra, 1, MSG_DONTWAIT | MSG_PEEK) > 0) return false;
      std::copy_n(raw.begin(), out.size(), out.begin());
      return true;
    }
  }
}

// The reply, with the handler's answer as a pipe passed along when there is one.
void Reply(int fd, WinError error, std::uint32_t state, const std::vector<std::uint8_t>& answer) {
  auto bytes = svcwire::EncodeReply({error, state, kAccepted});
  iovec iov{bytes.data(), bytes.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  int pipeFds[2] = {-1, -1};
  if (!answer.empty() && answer.size() <= kAnswerLimit && ::pipe2(pipeFds, O_CLOEXEC) == 0) {
    std::size_t done = 0;
    while (done < answer.size()) {
      const ssize_t n = ::write(pipeFds[1], answer.data() + done, answer.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(pipeFds[1]);
    if (done == answer.size()) {
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
      cmsghdr* c = CMSG_FIRSTHDR(&msg);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(c), &pipeFds[0], sizeof(int));
    }
  }
  [[maybe_unused]] const ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (pipeFds[0] >= 0) ::close(pipeFds[0]);
}

// What the connections share. Threads keep it alive through a shared_ptr.
struct Dispatch {
  Dispatch(const ServiceDefinition& d, std::string socket, bool own)
      : definition(d), socketPath(std::move(socket)), ownsSocket(own) {}

  ServiceDefinition definition;
  const std::string socketPath;
  const bool ownsSocket;  // false when systemd made it and keeps it
  std::mutex handling;  // one control at a time reaches the handler
  std::atomic<std::uint32_t> state{kServiceRunning};

  std::mutex counting;
  std::condition_variable idle;
  std::map<uid_t, int> perUser;
  int total = 0;

  // Room for one more connection of the user; root is never turned away.
  bool Enter(uid_t uid) {
    const std::lock_guard lock(counting);
    if (uid != 0 && (total >= kServiceConnectionsInAll || perUser[uid] >= kServiceConnectionsPerUser))
      return false;
    ++perUser[uid];
    ++total;
    return true;
  }
  bool Idle() {
    const std::lock_guard lock(counting);
    return total == 0;
  }
  void Leave(uid_t uid) {
    const std::lock_guard lock(counting);
    if (--perUser[uid] == 0) perUser.erase(uid);
    --total;
    idle.notify_all();
  }

  // Stops the service once: the handler hears of it, the socket goes.
  void StopLocked(std::uint32_t control, ControlCall& call) {
    if (state.load() == kServiceStopped) return;
    call.control = control;
    if (definition.handler) definition.handler(call);
    state.store(kServiceStopped);
    if (ownsSocket) ::unlink(socketPath.c_str());  // gone from the socket before the sender hears of it
    Wake();
  }

  // Handles one decoded request; the reply's error, the answer in call.
  WinError Handle(std::uint32_t control, uid_t sender, ControlCall& call) {
    const bool fromRoot = sender == 0;
    const bool standard = control == kServiceControlStop || control == kServiceControlPause ||
                          control == kServiceControlContinue || control == kServiceControlShutdown;
    const bool userCode = control >= 128 && control <= 255 &&
                          std::find(definition.userCodes.begin(), definition.userCodes.end(), control) !=
                              definition.userCodes.end();
    if (control == kServiceControlInterrogate) return kErrorSuccess;
    if (standard && !fromRoot) return kErrorAccessDenied;
    if (!standard && !userCode) return kErrorInvalidServiceControl;
    const std::lock_guard lock(handling);
    if (state.load() == kServiceStopped) return kErrorServiceNotActive;
    call.control = control;
    call.senderUid = static_cast<std::uint32_t>(sender);
    if (control == kServiceControlStop || control == kServiceControlShutdown) {
      StopLocked(control, call);
      return kErrorSuccess;
    }
    if (control == kServiceControlPause) state.store(kServicePaused);
    if (control == kServiceControlContinue) state.store(kServiceRunning);
    if (definition.handler) definition.handler(call);
    return kErrorSuccess;
  }
};

void Serve(const std::shared_ptr<Dispatch>& d, int client, uid_t sender) {
  std::array<std::uint8_t, svcwire::kMessageSize> request{};
  const auto deadline = Clock::now() + std::chrono::milliseconds(kServiceRequestDeadlineMs);
  if (ReadOneRequest(client, deadline, request)) {
    if (const auto control = svcwire::DecodeRequest(request)) {
      ControlCall call;
      const WinError error = d->Handle(*control, sender, call);
      Reply(client, error, d->state.load(), call.answer);
    }
  }
  ::close(client);
  d->Leave(sender);
}

struct SignalGuard {
  SignalGuard() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &sa, &old[i]);
  }
  ~SignalGuard() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &old[i], nullptr);
  }
  static constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
  std::array<struct sigaction, 3> old{};
};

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
  const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd < 0) return WinErrorFromErrno(errno);
  if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    ::close(lockFd);
    return kErrorServiceAlreadyRunning;
  }

  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof addr.sun_path) {
    ::close(lockFd);
    return kErrorInvalidName;
  }
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(lockFd);
    return WinErrorFromErrno(errno);
  }
  const int activated = ActivatedSocket(definition.name, socketPath);
  const bool ownSocket = activated < 0;
  const int listener = ownSocket ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : activated;
  if (listener < 0) {
    const WinError err = WinErrorFromErrno(errno);
    ::close(wake[0]);
    ::close(wake[1]);
    ::close(lockFd);
    return err;
  }
  if (ownSocket) {
    ::unlink(socketPath.c_str());  // left by a run that ended without a stop
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(socketPath.c_str(), 0666) != 0 || ::listen(listener, 128) != 0) {
      const WinError err = WinErrorFromErrno(errno);
      ::close(listener);
      ::unlink(socketPath.c_str());
      ::close(wake[0]);
      ::close(wake[1]);
      ::close(lockFd);
      return err;
    }
  }
  // Only a service systemd starts again on demand may end on its own.
  const int idleMs = !ownSocket && definition.idleExitMs > 0 ? definition.idleExitMs : -1;

  auto dispatch = std::make_shared<Dispatch>(definition, socketPath, ownSocket);
  g_stopSignal.store(false);
  g_wake.store(wake[1]);
  {
    const SignalGuard signals;
    SignalReady();
    while (dispatch->state.load() != kServiceStopped) {
      pollfd fds[2] = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
      const int ready = ::poll(fds, 2, idleMs);
      if (ready < 0 && errno == EINTR && !g_stopSignal.load()) continue;
      if (ready == 0 && dispatch->Idle()) {
        const std::lock_guard handling(dispatch->handling);
        ControlCall call;
        dispatch->StopLocked(kServiceControlStop, call);
        break;
      }
      char drained[64];
      while (::read(wake[0], drained, sizeof drained) > 0) {
      }
      if (g_stopSignal.load()) {
        const std::lock_guard handling(dispatch->handling);
        ControlCall call;
        dispatch->StopLocked(kServiceControlStop, call);
        break;
      }
      if (ready <= 0 || (fds[0].revents & POLLIN) == 0) continue;
      const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      ucred peer{};
      socklen_t peerLen = sizeof peer;
      if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &peerLen) != 0 || !dispatch->Enter(peer.uid)) {
        ::close(client);  // no credentials, or the user has enough connections open
        continue;
      }
      try {
        std::thread(Serve, dispatch, client, peer.uid).detach();
      } catch (const std::system_error&) {
        ::close(client);
        dispatch->Leave(peer.uid);
      }
    }
  }
  g_wake.store(-1);
  ::close(listener);
  if (ownSocket && dispatch->state.load() != kServiceStopped) ::unlink(socketPath.c_str());
  {
    std::unique_lock counting(dispatch->counting);
    dispatch->idle.wait_for(counting, kDrainTime, [&] { return dispatch->total == 0; });
  }
  ::close(wake[0]);
  ::close(wake[1]);
  DeleteIfMarked(definition.name);
  ::close(lockFd);
  return kErrorSuccess;
}

}  // namespace platform
