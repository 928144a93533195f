// SPDX-License-Identifier: Apache-2.0
// The SMART service's socket as any local user reaches it: the service's own
// dispatcher and control handler, started for each input on an emulated board
// with two disks and stopped at its end. The input is a run of messages, each
// sent on a connection of its own: a byte with the high bit set is followed
// by a control code (4 bytes, little-endian) sent as a well-formed request;
// any other byte n by n raw bytes.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "corvanesvc/smart_service.h"
#include "emulator/board.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/monitor_run.h"
#include "platform/beep.h"
#include "platform/service_dispatcher.h"
#include "platform/service_manager.h"
#include "platform/service_protocol.h"

namespace {

namespace wire = platform::svcwire;

constexpr std::size_t kMaxMessages = 16;
// A sender waiting this long means the service hangs (well below the 30 s
// after which scripts/fuzz.sh calls an input a hang).
constexpr int kReplyTimeoutMs = 10000;

constexpr const char* kBoard = R"({"os": "nt", "disks": [
  {"drive": 0, "model": "ST380011A", "serial": "5JV1A2B3", "firmware": "3.06", "temperature": [38, 39]},
  {"drive": 2, "model": "MAXTOR 6L080J4", "temperature": 36}]})";

void Prepare() {
  static const bool done = [] {
    std::string error;
    const auto board = emulator::LoadBoardText(kBoard, "service board", error);
    FUZZ_CHECK(board != nullptr);
    fuzz::InstallMachine(board);
    platform::SetBeepHandler([](unsigned) {});
    ::setenv("CORVANE_SERVICE_NAME", std::string(kSmartServiceName).c_str(), 1);
    return true;
  }();
  (void)done;
}

// libFuzzer's timer signal interrupts the calls that wait: go on waiting.
template <typename Call>
auto Restarted(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

std::size_t Entries(const char* folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

// The threads of this process once a joined thread is gone: its task can stay
// listed for a moment while the kernel finishes its exit, so wait a while for
// the count to come back down; a thread that really stays is still counted.
std::size_t ThreadsAfterJoin(std::size_t before) {
  std::size_t now = Entries("/proc/self/task");
  for (int tries = 0; tries < 200 && now > before; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    now = Entries("/proc/self/task");
  }
  return now;
}

// Sends bytes on a connection of their own and collects what comes back
// until the service hangs up. Empty when the service no longer listens.
std::optional<std::vector<std::uint8_t>> Exchange(std::span<const std::uint8_t> bytes) {
  const std::string path = wire::SocketPath(kSmartServiceName);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  FUZZ_CHECK(fd >= 0);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  // The service may hang up before it has read everything.
  if (!bytes.empty()) Restarted([&] { return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); });
  ::shutdown(fd, SHUT_WR);
  std::vector<std::uint8_t> reply;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    FUZZ_CHECK(Restarted([&] { return ::poll(&p, 1, kReplyTimeoutMs); }) == 1);
    std::uint8_t buf[64];
    const ssize_t got = Restarted([&] { return ::recv(fd, buf, sizeof buf, 0); });
    if (got <= 0) break;
    reply.insert(reply.end(), buf, buf + got);
  }
  ::close(fd);
  return reply;
}

// What the service must answer to a request for control, as the sender
// (root, or this process's user) sees it.
std::uint32_t ExpectedError(std::uint32_t control) {
  switch (control) {
    case platform::kServiceControlInterrogate:
      return platform::kErrorSuccess;
    case platform::kServiceControlStop:
    case platform::kServiceControlPause:
    case platform::kServiceControlContinue:
    case platform::kServiceControlShutdown:
      return ::geteuid() == 0 ? platform::kErrorSuccess : platform::kErrorAccessDenied;
    case kSmartServiceScan:
    case kSmartServiceRefresh:
    case kSmartServiceBeep:
      return platform::kErrorSuccess;
    default:
      return platform::kErrorInvalidServiceControl;
  }
}

}  // namespace

// The stop that ends each run must come from root: without root rights the
// harness becomes root of a user namespace of its own, before any thread.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (::geteuid() == 0) return 0;
  const std::string uid = std::to_string(::geteuid());
  const std::string gid = std::to_string(::getegid());
  const auto write = [](const char* file, const std::string& text) {
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) ::close(fd);
    return ok;
  };
  if (::unshare(CLONE_NEWUSER) != 0 || !write("/proc/self/setgroups", "deny") ||
      !write("/proc/self/uid_map", "0 " + uid + " 1") || !write("/proc/self/gid_map", "0 " + gid + " 1")) {
    std::fprintf(stderr, "service_request: run as root (no user namespace to stop the service from)\n");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Prepare();
  const std::size_t threads = Entries("/proc/self/task");
  const std::size_t fds = Entries("/proc/self/fd");

  int ready[2];
  FUZZ_CHECK(::pipe2(ready, O_CLOEXEC) == 0);
  ::setenv("CORVANE_SERVICE_READY_FD", std::to_string(ready[1]).c_str(), 1);
  Tcorvanesvc service;
  const platform::ServiceDefinition definition = SmartServiceDefinition(service);
  platform::WinError result = platform::kErrorSuccess;
  std::thread dispatcher([&] { result = platform::RunServiceDispatcher(definition); });
  char signal = 0;
  FUZZ_CHECK(Restarted([&] { return ::read(ready[0], &signal, 1); }) == 1 &&
             signal == 'R');  // the dispatcher closes its end
  ::close(ready[0]);
  ::unsetenv("CORVANE_SERVICE_READY_FD");

  fuzz::Pieces input(data, size);
  bool stopped = false;
  for (std::size_t n = 0; n < kMaxMessages && !input.Empty() && !stopped; ++n) {
    const std::uint8_t head = input.Byte();
    std::vector<std::uint8_t> message;
    if ((head & 0x80) != 0) {
      std::uint32_t control = 0;
      for (int i = 0; i < 4; ++i) control |= static_cast<std::uint32_t>(input.Byte()) << (8 * i);
      const auto request = wire::EncodeRequest(control);
      message.assign(request.begin(), request.end());
    } else {
      const auto bytes = input.Take(head);
      message.assign(bytes.begin(), bytes.end());
    }
    const auto reply = Exchange(message);
    FUZZ_CHECK(reply.has_value());  // still listening after every message before a stop
    // The service answers exactly one well-formed request per connection; a
    // shorter or longer message is closed without an answer.
    const auto control = message.size() == wire::kMessageSize
                             ? wire::DecodeRequest(std::span(message.data(), wire::kMessageSize))
                             : std::nullopt;
    if (!control) {
      FUZZ_CHECK(reply->empty());
      continue;
    }
    const auto answer = wire::DecodeReply(*reply);
    FUZZ_CHECK(answer.has_value());
    FUZZ_CHECK(answer->error == ExpectedError(*control));
    stopped = answer->state == platform::kServiceStopped;
    FUZZ_CHECK(stopped ==
               (answer->error == platform::kErrorSuccess && (*control == platform::kServiceControlStop ||
                                                             *control == platform::kServiceControlShutdown)));
  }
  if (!stopped) {
    const auto stop = wire::EncodeRequest(platform::kServiceControlStop);
    const auto reply = Exchange(stop);
    FUZZ_CHECK(reply.has_value() && wire::DecodeReply(*reply).has_value());
  }
  dispatcher.join();
  FUZZ_CHECK(result == platform::kErrorSuccess);
  FUZZ_CHECK(!Exchange({}).has_value());  // gone from its socket
  FUZZ_CHECK(ThreadsAfterJoin(threads) == threads);
  FUZZ_CHECK(Entries("/proc/self/fd") == fds);
  return 0;
}
