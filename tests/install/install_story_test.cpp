// SPDX-License-Identifier: Apache-2.0
// The whole installation as a new user goes through it, on the demo board:
// install the layout, "corvane install" as root, the monitor started by a
// user without rights, "Install Service" from the menu as root, and the disks
// reaching that user through the service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "corvane/install_wait.h"
#include "corvane/mainform.h"
#include "corvane/svcform.h"
#include "corvane/valuelabel.h"
#include "look/cp1252.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "settings/installdir.h"
#include "smart/smart_access.h"
#include "tests/corvane/monitor_fixture.h"
#include "tests/install/child_process.h"
#include "tests/install/effective_user.h"
#include "tests/install/service_guard.h"

namespace {

using ::testing::ElementsAre;

class InstallStoryTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    // The service the menu starts inherits the monitor's environment.
    ::setenv("CORVANE_BOARD", CORVANE_DEMO_BOARD, 1);
  }
  void TearDown() override {
    SetInstallWait({});
    guard_.StopAndRemove();
    ::unsetenv("CORVANE_BOARD");
    MonitorTest::TearDown();
  }

  static std::uint32_t State(const char* name) {
    platform::ServiceManager scm;
    scm.Open(platform::kScManagerConnect);
    platform::ServiceStatus status;
    return scm.OpenService(name, platform::kServiceQueryStatus).QueryStatus(status) ? status.dwCurrentState
                                                                                    : 0;
  }
  void StopMonitor() {
    Exit();
    windows_ = {};
  }

  TMainForm& Main() { return *windows_.main; }
  TMainForm& Menu() {
    EXPECT_TRUE(AwaitServiceMenu());
    return Main();
  }

  TempDir prefix_;
  TempDir logs_;
  ServiceGuard guard_;
};

TEST_F(InstallStoryTest, DriverThenServiceThenDisksForAUserWithoutRights) {
  // 1. The layout, installed from the build.
  ChildRun install;
  install.argv = {CMAKE_PROGRAM, "--install", BUILD_DIR, "--prefix", prefix_.path()};
  install.env = {"PATH=/usr/bin:/bin"};
  install.outputFile = logs_.File("install.txt");
  ASSERT_EQ(RunChild(install), 0) << ReadFileText(install.outputFile);
  for (const char* file :
       {"corvane", "corvane-report", "drv/corvanesvc", "drv/giveio.sys", "drv/smartvsd.vxd"}) {
    EXPECT_TRUE(FileExists(prefix_.File(file))) << file;
  }

  // 2. "corvane install" as root, in the install directory (the registry names none yet).
  platform::RegistryKey product;
  ASSERT_EQ(product.Open(kProductKey, true, true), platform::kErrorSuccess);
  ASSERT_EQ(product.DeleteValue("PATH"), platform::kErrorSuccess);
  ChildRun driver;
  driver.argv = {prefix_.File("corvane"), "install"};
  driver.env = TestEnvironment(root_.path());
  driver.env.push_back(std::string("CORVANE_BOARD=") + CORVANE_DEMO_BOARD);
  driver.cwd = prefix_.path();
  driver.outputFile = logs_.File("driver.txt");
  ASSERT_EQ(RunChild(driver), 0) << ReadFileText(driver.outputFile);
  EXPECT_EQ(State("giveio"), platform::kServiceRunning);
  std::uint32_t svc = 0;
  EXPECT_EQ(product.ReadDword("Svc", svc), platform::kErrorSuccess);
  EXPECT_EQ(svc, 1u);
  // From here the monitor finds its install directory through the registry.
  ASSERT_EQ(product.WriteString("PATH", prefix_.path()), platform::kErrorSuccess);

  // 3. The monitor, started by a user without rights: no service, no disk rows,
  // and nothing in the menu to install it with.
  UseBoard(ReadFileText(CORVANE_DEMO_BOARD));
  {
    EffectiveUser user;
    ASSERT_TRUE(user.Dropped());
    Start();
    EXPECT_FALSE(Menu().InstallServiceItem()->isEnabled());
    EXPECT_FALSE(Menu().UninstallServiceItem()->isEnabled());
    EXPECT_FALSE(Main().ValueLabelOf(kSlotHd0)->isVisibleTo(&Main()));
    StopMonitor();
  }

  // 4. Root starts the monitor and installs the service from the menu.
  Start();
  ASSERT_TRUE(Menu().InstallServiceItem()->isEnabled());
  SetInstallWait([this](unsigned ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!guard_.RegistrationDone() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  Main().InstallService1Click();
  QStringList lines;
  for (int i = 0; i < SvcForm->ListBox1()->count(); ++i) lines << SvcForm->ListBox1()->item(i)->text();
  EXPECT_THAT(lines, ElementsAre("Connect to manager...OK", "Loading...OK", "Starting...OK",
                                 "Service has been installed!"));
  EXPECT_TRUE(guard_.Running());
  platform::ServiceManager scm;
  ASSERT_TRUE(scm.Open(platform::kScManagerConnect));
  platform::ServiceConfig config;
  ASSERT_TRUE(scm.OpenService("corvanesvc", platform::kServiceQueryConfig).QueryConfig(config));
  EXPECT_EQ(std::filesystem::canonical(config.imagePath),
            std::filesystem::canonical(prefix_.File("drv/corvanesvc")));
  StopMonitor();

  // 5. The next start by the user without rights: the disks come through the
  // service and the disk rows appear once it has answered.
  {
    EffectiveUser user;
    ASSERT_TRUE(user.Dropped());
    Start();
    ASSERT_TRUE(AwaitDisks());
    EXPECT_EQ(SmartRoute(), SmartRouteKind::kService);
    ASSERT_EQ(DiskList.DiskCount, 2);
    EXPECT_TRUE(Main().ValueLabelOf(kSlotHd0)->isVisibleTo(&Main()));
    EXPECT_TRUE(Main().ValueLabelOf(kSlotHd0 + 1)->isVisibleTo(&Main()));
    EXPECT_FALSE(Main().ValueLabelOf(kSlotHd0 + 2)->isVisibleTo(&Main()));
    EXPECT_EQ(Main().ValueLabelOf(kSlotHd0)->text(), FromWin1252("38 \xB0"
                                                                 "C / 101 \xB0"
                                                                 "F"));
    EXPECT_EQ(Main().ValueLabelOf(kSlotHd0 + 1)->text(), FromWin1252("36 \xB0"
                                                                     "C / 97 \xB0"
                                                                     "F"));
    StopMonitor();
  }
}

}  // namespace
