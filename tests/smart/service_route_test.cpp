// SPDX-License-Identifier: Apache-2.0
// The service route end to end: a real corvanesvc started through the service
// manager as root reads the emulated disks, while the monitor's side runs in a
// child process as an unprivileged user, as a monitor without administrator
// rights does.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "settings/installdir.h"
#include "settings/log.h"
#include "settings/param.h"
#include "settings/settingsfile.h"
#include "smart/service_notice.h"
#include "smart/smart_access.h"
#include "smartcmd/service_codes.h"
#include "smartcmd/sysdata.h"
#include "tests/smart/mixed_disks.h"
#include "tests/smart/smart_fixture.h"

namespace {

using Lines = std::vector<std::string>;

constexpr const char* kDisks = R"([
  {"drive": 0, "model": "DISK-ZERO", "serial": "SN0", "firmware": "FW0", "temperature": [41, 42]},
  {"drive": 2, "model": "DISK-TWO", "serial": "SN2", "firmware": "FW2", "temperature": [45, 49]}
])";

// Checks made in the child; what failed goes to a file the parent shows.
class ChildChecks {
 public:
  explicit ChildChecks(std::string path) : path_(std::move(path)) {}
  void Expect(bool ok, const std::string& what) {
    if (!ok) failures_ += what + "\n";
  }
  int Result() {
    std::ofstream(path_) << failures_;
    return failures_.empty() ? 0 : 1;
  }

 private:
  std::string path_;
  std::string failures_;
};

class ServiceRoute : public SmartTest {
 protected:
  void SetUp() override {
    SmartTest::SetUp();
    if (!RunningAsRoot()) GTEST_SKIP() << "the service runs as root";
    // The service's process is re-parented to us, so the test can reap it.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ::setenv("CORVANE_ROOT", root_.path().c_str(), 1);
    const std::string board = root_.File("board.json");
    std::ofstream(board) << R"({"os": "nt", "disks": )" << kDisks << "}";
    ::setenv("CORVANE_BOARD", board.c_str(), 1);
    UseBoard("nt", kDisks);
  }

  void TearDown() override {
    StopService();
    ::unsetenv("CORVANE_BOARD");
    ::unsetenv("CORVANE_ROOT");
    SmartTest::TearDown();
  }

  void Install() {
    const std::string cmd = std::string("'") + CORVANESVC_PATH + "' /install /silent";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    platform::ServiceManager scm;
    ASSERT_TRUE(scm.Open(platform::kScManagerConnect));
    service_ = scm.OpenService(kSmartServiceName, platform::kServiceAllAccess);
    ASSERT_TRUE(service_.IsOpen());
  }

  void Start() {
    ASSERT_TRUE(service_.Start());
    platform::ServiceStatus status;
    ASSERT_TRUE(service_.QueryStatus(status));
    ASSERT_EQ(status.dwCurrentState, platform::kServiceRunning);
    pid_ = static_cast<pid_t>(status.dwProcessId);
  }

  void StopService() {
    if (pid_ <= 0) return;
    platform::ServiceStatus status;
    platform::SendServiceControl(kSmartServiceName, platform::kServiceControlStop, status);
    if (!WaitForExit(5000)) {
      ::kill(pid_, SIGKILL);
      WaitForExit(5000);
    }
    pid_ = 0;
  }

  bool WaitForExit(int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
      const pid_t r = ::waitpid(pid_, nullptr, WNOHANG);
      if (r == pid_ || (r < 0 && errno == ECHILD)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Runs the monitor's side as an unprivileged user; its failed checks, if any.
  std::string RunMonitor(const std::function<void(ChildChecks&)>& body) {
    const std::string report = install_.File("child.txt");
    LogClose();  // the child keeps a log of its own
    std::filesystem::remove(install_.File("debug.txt"));
    const int code = RunAsUnprivileged([&] {
      ChildChecks checks(report);
      LogOpen();
      body(checks);
      LogClose();
      return checks.Result();
    });
    std::string failures = ReadFileText(report);
    if (code != 0 && failures.empty()) failures = "child ended with " + std::to_string(code);
    return failures;
  }

  std::size_t ValueSize() {
    platform::RegistryKey key;
    std::vector<std::uint8_t> bytes;
    if (key.Open(kSysDataKey, false, false) == platform::kErrorSuccess) key.ReadBinary(kSysDataValue, bytes);
    return bytes.size();
  }

  platform::ServiceHandle service_;
  pid_t pid_ = 0;
};

TEST_F(ServiceRoute, ScanAndRefreshThroughTheRunningService) {
  Install();
  Start();
  Param.Slots[kSlotHd0].Correction = 2.0f;
  const std::string failures = RunMonitor([](ChildChecks& c) {
    c.Expect(InitSmart(InstallDir), "InitSmart");
    c.Expect(SmartRoute() == SmartRouteKind::kService, "the service route");
    c.Expect(ServiceHandleKept(), "the service handle is kept");
    c.Expect(ScanDisks(), "ScanDisks");
    c.Expect(DiskList.DiskCount == 2 && DiskList.DriveCount == 2, "two disks");
    c.Expect(DiskList.DriveNumber[0] == 0 && DiskList.DriveNumber[1] == 2, "drive numbers 0, 2");
    c.Expect(DiskList.DiskTemp[0] == 43, "41 plus the correction 2: " + std::to_string(DiskList.DiskTemp[0]));
    c.Expect(DiskList.DiskTemp[1] == 45, "45: " + std::to_string(DiskList.DiskTemp[1]));
    c.Expect(DiskList.DiskModel[1].Text() == "DISK-TWO" && DiskList.DiskSerial[0].Text() == "SN0" &&
                 DiskList.DiskFirmware[1].Text() == "FW2",
             "the texts");
    c.Expect(RefreshDisks(), "RefreshDisks");
    c.Expect(
        DiskList.DiskTemp[0] == 44 && DiskList.DiskTemp[1] == 49,
        "renewed: " + std::to_string(DiskList.DiskTemp[0]) + ", " + std::to_string(DiskList.DiskTemp[1]));
    c.Expect(DiskList.DiskCount == 2 && DiskList.DriveCount == 2 && DiskList.DriveNumber[0] == 0 &&
                 DiskList.DriveNumber[1] == 2,
             "the refresh keeps positions and drive numbers");
    c.Expect(RefreshDisks() && DiskList.DiskTemp[0] == 44, "the correction is not added again");
    CloseSmart();
    c.Expect(!ServiceHandleKept(), "CloseSmart releases the service");
  });
  EXPECT_EQ(failures, "");
  EXPECT_EQ(ValueSize(), kSysDataRefreshLength);
  EXPECT_EQ(LogLines(), (Lines{"No direct access to disk", "Connect SCM OK", "Service detected"}));
}

TEST_F(ServiceRoute, AStoppedServiceGivesTheNoticeUntilTheUserSaysNoMore) {
  Install();  // installed, not started
  ASSERT_EQ(Param.ShowServiceNotice, 1);
  // The user checks "Do not show me again" and presses OK.
  std::string failures = RunMonitor([](ChildChecks& c) {
    int notices = 0;
    SetServiceNoticePresenter([&notices] {
      ++notices;
      ServiceNoticeOk(true);
    });
    c.Expect(!InitSmart(InstallDir), "InitSmart fails");
    c.Expect(notices == 1, "one notice: " + std::to_string(notices));
    c.Expect(Param.ShowServiceNotice == 0, "ShowServiceNotice cleared");
    c.Expect(!ServiceHandleKept(), "no service handle");
    c.Expect(!ScanDisks() && DiskList.DiskCount == 0, "no disks");
  });
  EXPECT_EQ(failures, "");
  const Lines lines = {"No direct access to disk", "Connect SCM OK", "Error Service not running"};
  EXPECT_EQ(LogLines(), lines);
  const std::vector<std::uint8_t> saved = ReadFileBytes(install_.File("settings.dat"));
  ASSERT_EQ(saved.size(), 640u);
  EXPECT_EQ(saved[param_offset::kShowServiceNotice], 0);

  // The next start reads the setting and stays quiet.
  failures = RunMonitor([](ChildChecks& c) {
    int notices = 0;
    SetServiceNoticePresenter([&notices] { ++notices; });
    LoadSettings();
    c.Expect(!InitSmart(InstallDir), "InitSmart fails");
    c.Expect(notices == 0, "no notice: " + std::to_string(notices));
  });
  EXPECT_EQ(failures, "");
  EXPECT_EQ(LogLines(), lines);
}

TEST_F(ServiceRoute, NoServiceInstalled) {
  const std::string failures = RunMonitor([this](ChildChecks& c) {
    c.Expect(!InitSmart(InstallDir), "InitSmart fails");
    c.Expect(notices_ == 1, "one notice: " + std::to_string(notices_));
  });
  EXPECT_EQ(failures, "");
  EXPECT_EQ(LogLines(), (Lines{"No direct access to disk", "Connect SCM OK",
                               "No service detected. SVC name=(corvanesvc)"}));
}

TEST_F(ServiceRoute, AServiceStoppedAfterStartUp) {
  Install();
  Start();
  Param.Slots[kSlotHd0].Correction = 2.0f;
  int toParent[2];
  int toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  // Stops the service when the child asks, then lets it go on.
  std::thread stopper([&] {
    char byte = 0;
    if (::read(toParent[0], &byte, 1) == 1) {
      StopService();
      [[maybe_unused]] const ssize_t n = ::write(toChild[1], &byte, 1);
    }
  });
  const std::string failures = RunMonitor([&](ChildChecks& c) {
    c.Expect(InitSmart(InstallDir) && ScanDisks(), "start-up on the service route");
    c.Expect(DiskList.DiskTemp[0] == 43, "the scan's reading");
    char byte = 1;
    c.Expect(::write(toParent[1], &byte, 1) == 1 && ::read(toChild[0], &byte, 1) == 1, "the service stopped");
    for (int tick = 0; tick < 3; ++tick) {
      c.Expect(!RefreshDisks(), "the refresh fails");
      c.Expect(DiskList.DiskTemp[0] == 43, "the temperature stays: " + std::to_string(DiskList.DiskTemp[0]));
    }
    std::vector<std::string> boxes;
    platform::SetMessageBoxPresenter(
        [&boxes](std::string_view caption, std::string_view text, platform::MessageBoxIcon) {
          boxes.push_back(std::string(caption) + "|" + std::string(text));
        });
    c.Expect(!ScanDisks(), "the scan fails");
    c.Expect(boxes == std::vector<std::string>{"Corvane|1062"},
             "the error number: " + (boxes.empty() ? std::string("no box") : boxes[0]));
  });
  ::close(toParent[1]);  // lets the stopper go if the child never asked
  stopper.join();
  for (int fd : {toParent[0], toChild[0], toChild[1]}) ::close(fd);
  EXPECT_EQ(failures, "");
}

TEST_F(ServiceRoute, EachRefreshGetsItsOwnAnswerWhileAnotherCallerScans) {
  Install();
  Start();
  Param.Slots[kSlotHd0].Correction = 2.0f;
  // Another caller asks for scans without a pause for as long as the monitor runs.
  std::atomic<bool> done{false};
  std::atomic<int> scans{0};
  std::thread other([&] {
    while (!done.load()) {
      platform::ServiceStatus status;
      if (platform::SendServiceControl(kSmartServiceName, kSmartServiceScan, status) ==
          platform::kErrorSuccess)
        ++scans;
    }
  });
  const std::string failures = RunMonitor([](ChildChecks& c) {
    std::vector<std::string> boxes;
    platform::SetMessageBoxPresenter([&boxes](std::string_view, std::string_view text,
                                              platform::MessageBoxIcon) { boxes.emplace_back(text); });
    c.Expect(InitSmart(InstallDir) && ScanDisks(), "start-up on the service route");
    c.Expect(DiskList.DiskCount == 2 && DiskList.DiskModel[1].Text() == "DISK-TWO", "the monitor's own scan");
    for (int tick = 0; tick < 30; ++tick) {
      c.Expect(RefreshDisks(), "refresh " + std::to_string(tick));
      const std::int32_t t0 = DiskList.DiskTemp[0];
      const std::int32_t t1 = DiskList.DiskTemp[1];
      c.Expect((t0 == 43 || t0 == 44) && (t1 == 45 || t1 == 49),
               "tick " + std::to_string(tick) + ": " + std::to_string(t0) + ", " + std::to_string(t1));
      c.Expect(DiskList.DiskCount == 2 && DiskList.DriveCount == 2 && DiskList.DriveNumber[1] == 2,
               "positions stay");
      // The service answers a user's refreshes from its record between its
      // visits to the disks; the user's own answer arrives either way.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    c.Expect(boxes.empty(), "no error box: " + (boxes.empty() ? std::string() : boxes[0]));
  });
  done = true;
  other.join();
  EXPECT_EQ(failures, "");
  EXPECT_GT(scans.load(), 10);
}

// The machine of two SATA disks and two NVMe drives, for a user without root.
class MixedServiceRoute : public ServiceRoute {
 protected:
  void SetUp() override {
    ServiceRoute::SetUp();
    if (IsSkipped()) return;
    std::ofstream(root_.File("board.json")) << R"({"os": "nt", "disks": )" << kMixedDisks << "}";
    UseBoard("nt", kMixedDisks);
  }
  // DiskList as the child left it.
  SysData ChildDisks() {
    SysData disks;
    ReadSysData(disks, ReadFileBytes(install_.File("disks.bin")));
    return disks;
  }
};

void KeepDisks() {
  const auto bytes = SerializeSysData(DiskList);
  WriteFileBytes(InstallDir + "/disks.bin", {bytes.begin(), bytes.end()});
}

TEST_F(MixedServiceRoute, TheServiceCarriesNvmeDrivesLikeAtaDisks) {
  Install();
  Start();
  const std::string failures = RunMonitor([](ChildChecks& c) {
    c.Expect(InitSmart(InstallDir) && SmartRoute() == SmartRouteKind::kService, "the service route");
    c.Expect(ScanDisks(), "ScanDisks");
    c.Expect(DiskBusAt(2) == platform::DiskBus::kNvme && DiskBusAt(1) == platform::DiskBus::kAta,
             "the buses");
    c.Expect(RefreshDisks(), "RefreshDisks");
    KeepDisks();
  });
  EXPECT_EQ(failures, "");
  const SysData disks = ChildDisks();
  ExpectMixedScan(disks);
  EXPECT_EQ(std::vector<std::int32_t>(disks.DiskTemp.begin(), disks.DiskTemp.begin() + 4),
            (std::vector<std::int32_t>{32, 35, 41, 51}));
}

TEST_F(MixedServiceRoute, WithoutTheServiceTheKernelGivesEveryRow) {
  const std::string failures = RunMonitor([this](ChildChecks& c) {
    c.Expect(InitSmart(InstallDir) && SmartRoute() == SmartRouteKind::kKernel, "the kernel route");
    c.Expect(notices_ == 0, "no notice: every disk has a route");
    c.Expect(ScanDisks(), "ScanDisks");
    c.Expect(RefreshDisks(), "RefreshDisks");
    KeepDisks();
  });
  EXPECT_EQ(failures, "");
  ExpectMixedKernelScan(ChildDisks());
  EXPECT_EQ(LogLines().back(), "Disk temperatures from the kernel: sda sdb nvme0n1 nvme1n1");
}

}  // namespace
