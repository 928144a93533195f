// SPDX-License-Identifier: Apache-2.0
// The service program in real processes: registered by "corvanesvc /install",
// started through the service manager on a temporary root with an emulated
// board, and spoken to over its socket as root and as an unprivileged user.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/last_error.h"
#include "platform/registry.h"
#include "platform/service_dispatcher.h"
#include "platform/service_manager.h"
#include "platform/service_protocol.h"
#include "smartcmd/sysdata.h"
#include "tests/support/program_copy.h"
#include "tests/support/temp_root.h"

using namespace platform;

namespace {

constexpr const char* kSvc = "corvanesvc";

struct RunResult {
  int exit = -1;
  std::string out;
  std::string err;
};

class ServiceProcessTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    // The service's process is re-parented to us, so the test can reap it.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ::setenv("CORVANE_ROOT", root_.path().c_str(), 1);
    ::unsetenv("CORVANE_BOARD");
  }

  void TearDown() override {
    StopAndReap();
    ::unsetenv("CORVANE_BOARD");
    TempRootTest::TearDown();
  }

  // Runs the service program and waits for it; its output goes through files.
  // An unprivileged run starts a copy that user can reach.
  RunResult Run(const std::vector<std::string>& args, bool unprivileged = false) {
    const std::string outPath = root_.File("out.txt");
    const std::string errPath = root_.File("err.txt");
    std::optional<ProgramCopy> copy;
    if (unprivileged) copy.emplace(CORVANESVC_PATH);
    std::vector<std::string> argStrings = {copy ? copy->path() : std::string(CORVANESVC_PATH)};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(120);
      if (unprivileged && ::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
        const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(121);
      }
      ::execv(argv[0], argv.data());
      ::_exit(122);
    }
    RunResult result;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exit = WEXITSTATUS(status);
    result.out = ReadFileText(outPath);
    result.err = ReadFileText(errPath);
    return result;
  }

  void Board(const std::string& disksJson) {
    const std::string path = root_.File("board.json");
    std::ofstream(path) << R"({"os": "nt", "disks": )" << disksJson << "}";
    ::setenv("CORVANE_BOARD", path.c_str(), 1);
  }

  void InstallAndStart() {
    const RunResult installed = Run({"/install", "/silent"});
    ASSERT_EQ(installed.exit, 0) << installed.err;
    ServiceManager scm;
    ASSERT_TRUE(scm.Open(kScManagerConnect));
    service_ = scm.OpenService(kSvc, kServiceAllAccess);
    ASSERT_TRUE(service_.IsOpen()) << GetLastError();
    ASSERT_TRUE(service_.Start()) << GetLastError() << "\n"
                                  << ReadFileText(root_.path() + "/services/corvanesvc.log");
    ServiceStatus status;
    ASSERT_TRUE(service_.QueryStatus(status));
    ASSERT_EQ(status.dwCurrentState, kServiceRunning);
    ASSERT_NE(status.dwProcessId, 0u);
    pid_ = static_cast<pid_t>(status.dwProcessId);
  }

  // Sends a control as root through the kept handle; the last error on failure.
  WinError Send(std::uint32_t control) {
    ServiceStatus status;
    return service_.Control(control, status) ? kErrorSuccess : GetLastError();
  }

  bool StillRunning() {
    ServiceStatus status;
    return service_.QueryStatus(status) && status.dwCurrentState == kServiceRunning &&
           status.dwProcessId == static_cast<std::uint32_t>(pid_);
  }

  std::vector<std::uint8_t> Value() {
    RegistryKey key;
    std::vector<std::uint8_t> bytes;
    if (key.Open(kSysDataKey, false, false) == kErrorSuccess) key.ReadBinary(kSysDataValue, bytes);
    return bytes;
  }

  // Identity of the value's file: every write replaces it with a new file.
  ino_t ValueInode() {
    struct stat st {};
    const std::string path = RegistryFolder() + "/Software/Tallowmere/Corvane Beta 1.0/sysdata";
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }

  bool WaitForExit(pid_t pid, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
      int status = 0;
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid || (r < 0 && errno == ECHILD)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  void StopAndReap() {
    if (pid_ > 0) {
      ServiceStatus status;
      SendServiceControl(kSvc, kServiceControlStop, status);
      if (!WaitForExit(pid_, 5000)) {
        ::kill(pid_, SIGKILL);
        WaitForExit(pid_, 5000);
      }
      pid_ = 0;
    }
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }

  ServiceHandle service_;
  pid_t pid_ = 0;
};

SysData Parse(const std::vector<std::uint8_t>& bytes) {
  SysData rec;
  ReadSysData(rec, bytes);
  return rec;
}

TEST_F(ServiceProcessTest, InstallRegistersTheServiceWithTheRunningProgramsPath) {
  RunResult r = Run({"/install", "/silent"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out + r.err, "");

  ServiceManager scm;
  ASSERT_TRUE(scm.Open(kScManagerConnect));
  ServiceHandle svc = scm.OpenService(kSvc, kServiceQueryConfig);
  ASSERT_TRUE(svc.IsOpen());
  ServiceConfig config;
  ASSERT_TRUE(svc.QueryConfig(config));
  EXPECT_EQ(config.displayName, "Corvane Service");
  EXPECT_EQ(config.serviceType, 0x10u);
  EXPECT_EQ(config.startType, 2u);
  EXPECT_EQ(config.errorControl, 0u);
  EXPECT_EQ(config.imagePath, std::filesystem::canonical(CORVANESVC_PATH).string());

  r = Run({"/install"});  // failures are shown, /silent or not
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("installed already"), std::string::npos) << r.err;

  r = Run({"/INSTALL", "/silent"}, true);
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("access denied"), std::string::npos) << r.err;

  r = Run({});  // not started by the service manager
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("/install"), std::string::npos) << r.err;

  r = Run({"/uninstall"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_NE(r.out.find("uninstalled"), std::string::npos) << r.out;
  EXPECT_FALSE(scm.OpenService(kSvc, kServiceQueryStatus).IsOpen());
  EXPECT_EQ(GetLastError(), kErrorServiceDoesNotExist);

  r = Run({"/uninstall", "/silent"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("not installed"), std::string::npos) << r.err;
}

TEST_F(ServiceProcessTest, ScanThenRefreshWriteTheLongAndTheShortValue) {
  Board(R"([
    {"drive": 0, "model": "DISK-ZERO", "serial": "SN0", "firmware": "FW0", "temperature": 38},
    {"drive": 1, "model": "REFUSES SMART", "smart": false},
    {"drive": 2, "model": "NO TEMPERATURE", "temperatureAttribute": false},
    {"drive": 3, "model": "DISK-THREE", "serial": "SN3", "firmware": "FW3", "temperature": [40, 44]}
  ])");
  InstallAndStart();

  // The call returns after the handler: the value is there at once.
  ASSERT_EQ(Send(234), kErrorSuccess);
  std::vector<std::uint8_t> value = Value();
  ASSERT_EQ(value.size(), 610u);
  SysData rec = Parse(value);
  // The disk without a temperature is listed, with kNoDiskTemperature.
  EXPECT_EQ(rec.DiskCount, 3);
  EXPECT_EQ(rec.DriveCount, 3);
  EXPECT_EQ(rec.DriveNumber[0], 0);
  EXPECT_EQ(rec.DriveNumber[1], 2);
  EXPECT_EQ(rec.DriveNumber[2], 3);
  EXPECT_EQ(value[602], 0);
  EXPECT_EQ(value[603], 0);
  EXPECT_EQ(rec.DiskTemp[0], 38);
  EXPECT_EQ(rec.DiskTemp[1], kNoDiskTemperature);
  EXPECT_EQ(rec.DiskTemp[2], 40);
  EXPECT_EQ(rec.DiskModel[1].Text(), "NO TEMPERATURE");
  EXPECT_EQ(rec.DiskModel[2].Text(), "DISK-THREE");
  EXPECT_EQ(rec.DiskSerial[2].Text(), "SN3");
  EXPECT_EQ(rec.DiskFirmware[0].Text(), "FW0");

  ASSERT_EQ(Send(235), kErrorSuccess);
  value = Value();
  ASSERT_EQ(value.size(), 601u);
  rec = Parse(value);
  EXPECT_EQ(rec.DiskCount, 3);
  EXPECT_EQ(rec.DiskTemp[0], 38);
  EXPECT_EQ(rec.DiskTemp[1], kNoDiskTemperature);
  EXPECT_EQ(rec.DiskTemp[2], 44);
  EXPECT_EQ(rec.DiskModel[2].Text(), "DISK-THREE");

  // The beep and codes the service does not know leave the registry alone.
  const ino_t written = ValueInode();
  EXPECT_EQ(Send(236), kErrorSuccess);
  EXPECT_EQ(Send(200), kErrorInvalidServiceControl);
  EXPECT_EQ(Send(128), kErrorInvalidServiceControl);
  EXPECT_EQ(ValueInode(), written);
  EXPECT_EQ(Value(), value);
  EXPECT_TRUE(StillRunning());
}

TEST_F(ServiceProcessTest, SevenDisksCarrySixDriveNumbersAndARemovedDiskKeepsItsTemperature) {
  Board(R"([
    {"drive": 0, "temperature": 30}, {"drive": 1, "temperature": 31}, {"drive": 2, "temperature": 32},
    {"drive": 3, "temperature": 33}, {"drive": 4, "temperature": [45, 99], "vanishAfter": 3},
    {"drive": 5, "temperature": 35}, {"drive": 6, "temperature": [36, 37]}
  ])");
  InstallAndStart();

  ASSERT_EQ(Send(234), kErrorSuccess);
  std::vector<std::uint8_t> value = Value();
  ASSERT_EQ(value.size(), 610u);
  EXPECT_EQ(value[0], 7);
  EXPECT_EQ(value[601], 7);
  EXPECT_EQ(std::vector<std::uint8_t>(value.begin() + 604, value.end()),
            (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Parse(value).DiskTemp[4], 45);

  ASSERT_EQ(Send(235), kErrorSuccess);
  value = Value();
  ASSERT_EQ(value.size(), 601u);
  const SysData rec = Parse(value);
  EXPECT_EQ(rec.DiskCount, 7);
  EXPECT_EQ(rec.DiskTemp[4], 45) << "the removed disk keeps its last reading";
  EXPECT_EQ(rec.DiskTemp[6], 37) << "the seventh disk is refreshed though its number is not in the value";
}

// In an unprivileged child: exit code 0 when every check holds, else the number of the failing one.
int UnprivilegedChecks() {
  ServiceManager scm;
  if (!scm.Open(kScManagerConnect)) return 10;
  ServiceManager admin;
  if (admin.Open(kScManagerConnect | kScManagerCreateService) || GetLastError() != kErrorAccessDenied)
    return 11;
  if (scm.OpenService(kSvc, kServiceStop).IsOpen() || GetLastError() != kErrorAccessDenied) return 12;
  if (scm.OpenService(kSvc, kServiceAllAccess).IsOpen()) return 13;
  ServiceHandle svc = scm.OpenService(kSvc, kServiceQueryStatus | kServiceUserDefinedControl);
  if (!svc.IsOpen()) return 14;
  ServiceStatus status;
  if (!svc.Control(235, status)) return 15;  // what the monitor sends
  if (svc.Control(kServiceControlStop, status) || GetLastError() != kErrorAccessDenied) return 16;
  // Past the handle's rights, straight to the socket: the service checks the sender itself.
  for (std::uint32_t control :
       {kServiceControlStop, kServiceControlPause, kServiceControlContinue, kServiceControlShutdown}) {
    if (SendServiceControl(kSvc, control, status) != kErrorAccessDenied) return 17;
  }
  if (SendServiceControl(kSvc, 234, status) != kErrorSuccess) return 18;
  return 0;
}

TEST_F(ServiceProcessTest, OnlyRootMayStopItButAnyUserMayAskForTheDisks) {
  Board(R"([{"drive": 0, "temperature": 41}])");
  InstallAndStart();
  EXPECT_EQ(RunAsUnprivileged(UnprivilegedChecks), 0);
  EXPECT_TRUE(StillRunning());
  EXPECT_EQ(Value().size(), 610u);  // the unprivileged 234 came last
}

int ConnectToService() {
  const std::string path = svcwire::SocketPath(kSvc);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST_F(ServiceProcessTest, GarbageOnTheSocketLeavesItRunning) {
  Board(R"([{"drive": 0, "temperature": 41}])");
  InstallAndStart();
  auto request = svcwire::EncodeRequest(234);
  std::vector<std::vector<std::uint8_t>> garbage = {
      {},                                       // connect and go
      {0x43, 0x56, 0x43},                       // too short
      std::vector<std::uint8_t>(16, 0xFF),      // no magic
      std::vector<std::uint8_t>(4096, 0x41),    // far too long
      {request.begin(), request.begin() + 15},  // one byte short
  };
  std::vector<std::uint8_t> longer(request.begin(), request.end());
  longer.push_back(0);
  garbage.push_back(longer);  // 17 bytes
  longer.resize(16);
  longer.insert(longer.end(), request.begin(), request.end());
  garbage.push_back(longer);  // two requests in one write
  request[4] = 9;             // an unknown version
  garbage.emplace_back(request.begin(), request.end());
  for (const auto& bytes : garbage) {
    const int fd = ConnectToService();
    ASSERT_GE(fd, 0);
    // The service may hang up before all of it is sent.
    if (!bytes.empty()) ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    char reply[16];
    EXPECT_LE(::recv(fd, reply, sizeof reply, 0), 0) << "no answer to " << bytes.size() << " bytes";
    ::close(fd);
    ASSERT_TRUE(StillRunning()) << "after " << bytes.size() << " bytes";
  }
  ServiceStatus status;
  EXPECT_EQ(SendServiceControl(kSvc, 1000, status), kErrorInvalidServiceControl);
  EXPECT_EQ(Send(234), kErrorSuccess);
  EXPECT_EQ(Value().size(), 610u);
}

TEST_F(ServiceProcessTest, TheManagersLifecycleErrors) {
  Board("[]");
  const RunResult installed = Run({"/install", "/silent"});
  ASSERT_EQ(installed.exit, 0);
  ServiceManager scm;
  ASSERT_TRUE(scm.Open(kScManagerConnect | kScManagerCreateService));
  ServiceConfig config;
  config.name = kSvc;
  config.imagePath = CORVANESVC_PATH;
  EXPECT_FALSE(scm.CreateService(config, kServiceAllAccess).IsOpen());
  EXPECT_EQ(GetLastError(), kErrorServiceExists);
  EXPECT_FALSE(scm.OpenService("no-such-service", kServiceQueryStatus).IsOpen());
  EXPECT_EQ(GetLastError(), kErrorServiceDoesNotExist);
  EXPECT_FALSE(scm.OpenService("../escape", kServiceQueryStatus).IsOpen());
  EXPECT_EQ(GetLastError(), kErrorInvalidName);

  service_ = scm.OpenService(kSvc, kServiceAllAccess);
  ServiceStatus status;
  ASSERT_TRUE(service_.QueryStatus(status));
  EXPECT_EQ(status.dwCurrentState, kServiceStopped);
  EXPECT_EQ(Send(234), kErrorServiceNotActive);
  ASSERT_TRUE(service_.Start());
  ASSERT_TRUE(service_.QueryStatus(status));
  pid_ = static_cast<pid_t>(status.dwProcessId);
  EXPECT_EQ(status.dwControlsAccepted, 7u);
  EXPECT_FALSE(service_.Start());
  EXPECT_EQ(GetLastError(), kErrorServiceAlreadyRunning);

  ASSERT_TRUE(service_.Control(kServiceControlPause, status));
  EXPECT_EQ(status.dwCurrentState, kServicePaused);
  ASSERT_TRUE(service_.Control(kServiceControlContinue, status));
  EXPECT_EQ(status.dwCurrentState, kServiceRunning);

  // Deleting a running service removes it once it has stopped.
  ASSERT_TRUE(service_.Delete());
  EXPECT_FALSE(service_.Delete());
  EXPECT_EQ(GetLastError(), kErrorServiceMarkedForDelete);
  ASSERT_TRUE(service_.Control(kServiceControlStop, status));
  EXPECT_EQ(status.dwCurrentState, kServiceStopped);
  ASSERT_TRUE(WaitForExit(pid_, 5000));
  pid_ = 0;
  EXPECT_FALSE(scm.OpenService(kSvc, kServiceQueryStatus).IsOpen());
  EXPECT_EQ(GetLastError(), kErrorServiceDoesNotExist);
}

// In a child process as the given user (root's test only): the child's exit code.
int RunAsUser(uid_t uid, const std::function<int()>& fn) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(120);
    ::_exit(fn());
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

constexpr uid_t kHostileUid = 64001;
constexpr uid_t kOtherUid = 64002;

TEST_F(ServiceProcessTest, HostileConnectionsOfOneUserLeaveAnothersRefreshQuick) {
  if (::geteuid() != 0) GTEST_SKIP() << "two users need root to become them";
  Board(R"([{"drive": 0, "model": "LOADED", "temperature": 40}])");
  InstallAndStart();
  ASSERT_EQ(Send(234), kErrorSuccess);
  // The hostile user: 100 connections at once, silent or sending a byte now and then.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t hostile = ::fork();
  ASSERT_GE(hostile, 0);
  if (hostile == 0) {
    ::close(ready[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kHostileUid) != 0 || ::setuid(kHostileUid) != 0)
      ::_exit(120);
    std::vector<int> fds;
    for (int i = 0; i < 100; ++i) {
      const int fd = ConnectToService();
      if (fd >= 0) fds.push_back(fd);
    }
    const char go = 'G';
    [[maybe_unused]] const ssize_t w = ::write(ready[1], &go, 1);
    // At most 4 seconds of trickling, then gone.
    for (int round = 0; round < 20; ++round) {
      for (std::size_t i = 0; i < fds.size(); i += 2) {
        const std::uint8_t b = 0x43;
        ::send(fds[i], &b, 1, MSG_NOSIGNAL);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  char go = 0;
  ASSERT_EQ(::read(ready[0], &go, 1), 1);
  ::close(ready[0]);

  // Another user's status query and refresh, as the monitor makes them, timed.
  const int refresh = RunAsUser(kOtherUid, [] {
    ServiceManager scm;
    if (!scm.Open(kScManagerConnect)) return 10;
    ServiceHandle svc = scm.OpenService(kSvc, kServiceQueryStatus | kServiceUserDefinedControl);
    if (!svc.IsOpen()) return 11;
    for (int i = 0; i < 5; ++i) {
      const auto start = std::chrono::steady_clock::now();
      ServiceStatus status;
      if (!svc.QueryStatus(status) || status.dwCurrentState != kServiceRunning) return 12;
      std::vector<std::uint8_t> answer;
      if (!svc.Control(235, status, &answer) || answer.size() != kSysDataRefreshLength) return 13;
      const auto took = std::chrono::steady_clock::now() - start;
      std::fprintf(
          stderr, "status and refresh under load: %lld ms\n",
          static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
      if (took >= std::chrono::seconds(1)) return 14;
    }
    return 0;
  });
  EXPECT_EQ(refresh, 0);
  ::kill(hostile, SIGKILL);
  WaitForExit(hostile, 5000);
  EXPECT_TRUE(StillRunning());
}

TEST_F(ServiceProcessTest, AStatusQueryThatTimesOutIsAnErrorNotStopped) {
  const RunResult installed = Run({"/install", "/silent"});
  ASSERT_EQ(installed.exit, 0);
  // Something listens on the service's socket and never answers.
  std::filesystem::create_directories(svcwire::ServicesFolder());
  const std::string path = svcwire::SocketPath(kSvc);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::bind(silent, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(silent, 4), 0);
  ServiceManager scm;
  ASSERT_TRUE(scm.Open(kScManagerConnect));
  ServiceHandle svc = scm.OpenService(kSvc, kServiceQueryStatus | kServiceUserDefinedControl);
  ServiceStatus status;
  EXPECT_FALSE(svc.QueryStatus(status));
  EXPECT_EQ(GetLastError(), kErrorServiceRequestTimeout);
  svc.SetTimeoutMs(300);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(svc.Control(235, status));
  EXPECT_EQ(GetLastError(), kErrorServiceRequestTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ::close(silent);
  ::unlink(path.c_str());
  EXPECT_TRUE(svc.QueryStatus(status));
  EXPECT_EQ(status.dwCurrentState, kServiceStopped) << "nothing listens: stopped";
}

TEST_F(ServiceProcessTest, ARecordDeletedWhileRunningGoesWhenTheServiceEndsHoweverItEnds) {
  Board("[]");
  for (const int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGKILL");
    InstallAndStart();
    ASSERT_EQ(Run({"/uninstall", "/silent"}).exit, 0);  // marked: it still runs
    ServiceManager scm;
    ASSERT_TRUE(scm.Open(kScManagerConnect | kScManagerCreateService));
    ASSERT_TRUE(scm.OpenService(kSvc, kServiceQueryStatus).IsOpen());
    ASSERT_EQ(::kill(pid_, signal), 0);
    ASSERT_TRUE(WaitForExit(pid_, 5000));
    pid_ = 0;
    // SIGTERM: the service removes it itself; SIGKILL: the next manager call does.
    RegistryKey key;
    const bool left = key.Open(std::string(kServicesKey) + "\\corvanesvc", false, false) == kErrorSuccess;
    key.Close();
    EXPECT_EQ(left, signal == SIGKILL);
    EXPECT_FALSE(scm.OpenService(kSvc, kServiceQueryStatus).IsOpen());
    EXPECT_EQ(GetLastError(), kErrorServiceDoesNotExist);
    EXPECT_NE(key.Open(std::string(kServicesKey) + "\\corvanesvc", false, false), kErrorSuccess);
    EXPECT_EQ(Run({"/install", "/silent"}).exit, 0) << "installs again";
    ASSERT_EQ(Run({"/uninstall", "/silent"}).exit, 0);
  }
}

}  // namespace

// Started as systemd starts it from corvanesvc.socket: the listening socket
// comes as descriptor 3 (LISTEN_FDS, LISTEN_PID), nothing is registered.
class ActivatedServiceTest : public ServiceProcessTest {
 protected:
  // Binds the service's socket as systemd would and starts the program on it.
  void StartOnSocket(const std::string& program) {
    const std::string folder = root_.path() + "/services";
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    ::chmod(folder.c_str(), 0755);
    const std::string path = svcwire::SocketPath(kSvc);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 16), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::dup2(listener, 3) != 3) ::_exit(120);
      ::setenv("LISTEN_FDS", "1", 1);
      ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
      ::setenv("CORVANE_SERVICE_NAME", kSvc, 1);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(122);
    }
    ::close(listener);
    ASSERT_GT(pid, 0);
    pid_ = pid;
  }
};

TEST_F(ActivatedServiceTest, ServesTheSocketSystemdPassedAndLeavesItWhenStopped) {
  Board(R"([{"drive": 1, "model": "DISK-ONE", "serial": "SN1", "firmware": "FW1", "temperature": 41}])");
  StartOnSocket(CORVANESVC_PATH);

  // A user's scan is served on the passed socket, with the answer handed over.
  ServiceStatus status;
  std::vector<std::uint8_t> answer;
  ASSERT_EQ(SendServiceControl(kSvc, 234, status, &answer, 5000), kErrorSuccess);
  EXPECT_EQ(status.dwCurrentState, kServiceRunning);
  ASSERT_EQ(answer.size(), 610u);
  const SysData rec = Parse(answer);
  EXPECT_EQ(rec.DiskCount, 1);
  EXPECT_EQ(rec.DriveNumber[0], 1);
  EXPECT_EQ(rec.DiskTemp[0], 41);

  // Stopped, it ends, but the socket stays systemd's: it is still there.
  ASSERT_EQ(SendServiceControl(kSvc, kServiceControlStop, status), kErrorSuccess);
  ASSERT_TRUE(WaitForExit(pid_, 5000));
  pid_ = 0;
  EXPECT_TRUE(std::filesystem::exists(svcwire::SocketPath(kSvc)));
}

TEST_F(ActivatedServiceTest, EndsWhenIdleOnlyOnAPassedSocket) {
  // The dispatcher's idle time, in a child of this test so it can be short.
  const auto runIdle = [this](bool passed) {
    const std::string path = svcwire::SocketPath(kSvc);
    std::filesystem::create_directories(root_.path() + "/services");
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (passed) {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        ::unlink(path.c_str());
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener, 16) != 0 || ::dup2(listener, 3) != 3)
          ::_exit(120);
        ::setenv("LISTEN_FDS", "1", 1);
        ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
      }
      ::setenv("CORVANE_SERVICE_NAME", kSvc, 1);
      ServiceDefinition definition;
      definition.name = kSvc;
      definition.idleExitMs = 200;
      ::_exit(RunServiceDispatcher(definition) == kErrorSuccess ? 0 : 1);
    }
    return pid;
  };

  const pid_t activated = runIdle(true);
  ASSERT_GT(activated, 0);
  EXPECT_TRUE(WaitForExit(activated, 5000)) << "a service on systemd's socket ends when idle";

  const pid_t own = runIdle(false);
  ASSERT_GT(own, 0);
  pid_ = own;  // stopped and reaped by the fixture
  EXPECT_FALSE(WaitForExit(own, 1000)) << "a service on its own socket ended when idle";
}
