// SPDX-License-Identifier: Apache-2.0
// The service manager where systemd runs the machine: a service with a socket
// unit maps onto its units (created = enabled, state = the socket's), with the
// manager's error numbers; without systemd, on another root or without a unit
// the manager keeps its own records. systemd itself is a fake here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/last_error.h"
#include "platform/paths.h"
#include "platform/service_manager.h"
#include "platform/systemd_units.h"
#include "tests/support/temp_root.h"

using namespace platform;

namespace {

// Unit files and states as systemd would keep them; every change is logged.
struct FakeSystemd final : SystemdUnits {
  bool runs = true;
  std::map<std::string, std::string> files = {{"corvanesvc.socket", "disabled"}, {"corvanesvc.service", "static"}};
  std::map<std::string, std::string> active;
  bool fail = false;
  std::vector<std::string> log;

  bool Runs() override { return runs; }
  std::string UnitFileState(std::string_view unit) override {
    const auto it = files.find(std::string(unit));
    return it == files.end() ? "" : it->second;
  }
  std::string ActiveState(std::string_view unit) override {
    const auto it = active.find(std::string(unit));
    return it == active.end() ? "inactive" : it->second;
  }
  std::uint32_t MainPid(std::string_view unit) override { return ActiveState(unit) == "active" ? 4242 : 0; }
  std::string Description(std::string_view) override { return "Corvane SMART service"; }
  bool Act(const char* what, std::string_view unit, const char* file, const char* state) {
    log.push_back(std::string(what) + " " + std::string(unit));
    if (fail) return false;
    if (file != nullptr) files[std::string(unit)] = file;
    if (state != nullptr) active[std::string(unit)] = state;
    return true;
  }
  bool Enable(std::string_view unit) override { return Act("enable", unit, "enabled", nullptr); }
  bool Disable(std::string_view unit) override { return Act("disable", unit, "disabled", nullptr); }
  bool Start(std::string_view unit) override { return Act("start", unit, nullptr, "active"); }
  bool Stop(std::string_view unit) override { return Act("stop", unit, nullptr, "inactive"); }
};

class SystemdServiceTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "creating and starting services needs root";
    auto fake = std::make_unique<FakeSystemd>();
    systemd_ = fake.get();
    SetSystemdUnits(std::move(fake));
    SetRoot(std::string(kSystemRoot));  // the units serve the machine's own folder
  }
  void TearDown() override {
    SetSystemdUnits(nullptr);
    TempRootTest::TearDown();
  }

  static ServiceConfig Smart() {
    ServiceConfig config;
    config.name = "corvanesvc";
    config.displayName = "Corvane Service";
    config.startType = kServiceAutoStart;
    config.imagePath = "/usr/lib/corvane/drv/corvanesvc";
    return config;
  }
  // The last error of a failed call, 0 after success.
  static WinError Result(bool ok) { return ok ? kErrorSuccess : GetLastError(); }

  FakeSystemd* systemd_ = nullptr;
  ServiceManager scm_;
};

TEST_F(SystemdServiceTest, TheLifecycleMapsOntoTheUnitsWithTheManagersErrors) {
  ASSERT_TRUE(scm_.Open(kScManagerAllAccess));
  EXPECT_TRUE(ServiceRunsUnderSystemd("corvanesvc"));
  EXPECT_FALSE(scm_.OpenService("corvanesvc", kServiceAllAccess).IsOpen());
  EXPECT_EQ(GetLastError(), kErrorServiceDoesNotExist);

  ServiceHandle svc = scm_.CreateService(Smart(), kServiceAllAccess);
  ASSERT_TRUE(svc.IsOpen()) << GetLastError();
  EXPECT_EQ(systemd_->files["corvanesvc.socket"], "enabled");
  EXPECT_FALSE(scm_.CreateService(Smart(), kServiceAllAccess).IsOpen());
  EXPECT_EQ(GetLastError(), kErrorServiceExists);
  ServiceConfig config;
  ASSERT_TRUE(svc.QueryConfig(config));
  EXPECT_EQ(config.startType, kServiceAutoStart);  // automatic is enabled

  ServiceStatus status;
  ASSERT_TRUE(svc.QueryStatus(status));
  EXPECT_EQ(status.dwCurrentState, kServiceStopped);
  ASSERT_TRUE(svc.Start());
  ASSERT_TRUE(svc.QueryStatus(status));
  EXPECT_EQ(status.dwCurrentState, kServiceRunning);
  EXPECT_EQ(status.dwProcessId, 0u);  // listening; no process until a connection
  EXPECT_EQ(Result(svc.Start()), kErrorServiceAlreadyRunning);
  systemd_->active["corvanesvc.service"] = "active";
  ASSERT_TRUE(svc.QueryStatus(status));
  EXPECT_EQ(status.dwProcessId, 4242u);

  ASSERT_TRUE(svc.Control(kServiceControlStop, status));
  EXPECT_EQ(status.dwCurrentState, kServiceStopped);
  EXPECT_EQ(Result(svc.Control(kServiceControlStop, status)), kErrorServiceNotActive);

  ASSERT_TRUE(svc.Delete());
  EXPECT_EQ(systemd_->files["corvanesvc.socket"], "disabled");
  EXPECT_EQ(Result(svc.QueryStatus(status)), kErrorServiceDoesNotExist);
  EXPECT_EQ(systemd_->log, (std::vector<std::string>{"enable corvanesvc.socket", "start corvanesvc.socket",
                                                     "stop corvanesvc.socket", "stop corvanesvc.service",
                                                     "disable corvanesvc.socket"}));
}

TEST_F(SystemdServiceTest, StatesInBetweenAndFailuresOfSystemd) {
  systemd_->files["corvanesvc.socket"] = "enabled";
  ASSERT_TRUE(scm_.Open(kScManagerAllAccess));
  ServiceHandle svc = scm_.OpenService("corvanesvc", kServiceAllAccess);
  ASSERT_TRUE(svc.IsOpen());
  const struct {
    const char* active;
    std::uint32_t state;
  } states[] = {{"activating", kServiceStartPending}, {"deactivating", kServiceStopPending},
                {"failed", kServiceStopped},          {"active", kServiceRunning}};
  for (const auto& c : states) {
    systemd_->active["corvanesvc.socket"] = c.active;
    ServiceStatus status;
    ASSERT_TRUE(svc.QueryStatus(status));
    EXPECT_EQ(status.dwCurrentState, c.state) << c.active;
  }

  systemd_->fail = true;
  ServiceStatus status;
  EXPECT_EQ(Result(svc.Control(kServiceControlStop, status)), kErrorServiceRequestTimeout);
  systemd_->active["corvanesvc.socket"] = "inactive";
  EXPECT_EQ(Result(svc.Start()), kErrorServiceRequestTimeout);
  EXPECT_EQ(Result(svc.Delete()), kErrorAccessDenied);
  systemd_->files["corvanesvc.socket"] = "disabled";
  EXPECT_FALSE(scm_.CreateService(Smart(), kServiceAllAccess).IsOpen());
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
}

TEST_F(SystemdServiceTest, OwnRecordsWithoutSystemdOnAnotherRootOrWithoutAUnit) {
  const struct {
    bool runs;
    bool machineRoot;
    const char* name;
  } cases[] = {{false, true, "corvanesvc"}, {true, false, "corvanesvc"}, {true, true, "giveio"}};
  for (const auto& c : cases) {
    systemd_->runs = c.runs;
    SetRoot(c.machineRoot ? std::string(kSystemRoot) : root_.path());
    EXPECT_FALSE(ServiceRunsUnderSystemd(c.name)) << c.name << " runs=" << c.runs;
  }
  // On the temporary root the record is the manager's own, systemd untouched.
  systemd_->runs = true;
  SetRoot(root_.path());
  ASSERT_TRUE(scm_.Open(kScManagerAllAccess));
  ASSERT_TRUE(scm_.CreateService(Smart(), kServiceAllAccess).IsOpen()) << GetLastError();
  ServiceConfig config;
  ASSERT_TRUE(scm_.OpenService("corvanesvc", kServiceQueryConfig).QueryConfig(config));
  EXPECT_EQ(config.imagePath, Smart().imagePath);
  EXPECT_TRUE(systemd_->log.empty());
}

}  // namespace
