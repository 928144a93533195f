// SPDX-License-Identifier: Apache-2.0
// "Install Service" and "Uninstall Service" from the main window's menu, with
// the real service program in the install directory's drv folder. The fixed
// waits are replaced: they are recorded and end as soon as the service
// program has done its work (at most as long as the real wait).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "corvane/install_wait.h"
#include "corvane/mainform.h"
#include "corvane/svcform.h"
#include "platform/service_protocol.h"
#include "platform/system.h"
#include "smartcmd/service_codes.h"
#include "tests/corvane/monitor_fixture.h"
#include "tests/install/effective_user.h"
#include "tests/install/service_guard.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class ServiceMenuTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    std::filesystem::create_directories(install_.File("drv"));
    std::filesystem::create_symlink(CORVANESVC_BIN, install_.File("drv/corvanesvc"));
    SetInstallWait([this](unsigned ms) {
      waits_.push_back(ms);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
      while (settled_ && !settled_() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  void TearDown() override {
    SetInstallWait({});
    guard_.StopAndRemove();
    MonitorTest::TearDown();
    platform::ClearEmulatedPlatformId();
  }

  QStringList Lines() const {
    QStringList lines;
    for (int i = 0; i < SvcForm->ListBox1()->count(); ++i) lines << SvcForm->ListBox1()->item(i)->text();
    return lines;
  }
  TMainForm& Main() { return *windows_.main; }
  // The main window once its service items show the state asked of the manager.
  TMainForm& Menu() {
    EXPECT_TRUE(AwaitServiceMenu());
    return Main();
  }

  ServiceGuard guard_;
  std::vector<unsigned> waits_;
  std::function<bool()> settled_;
};

TEST_F(ServiceMenuTest, ProgressWindowDesign) {
  UseBoard(kTestBoard);
  Start();
  ASSERT_NE(SvcForm, nullptr);
  EXPECT_EQ(SvcForm->windowTitle(), "Corvane Service");
  EXPECT_EQ(SvcForm->size(), QSize(176, 161));
  EXPECT_EQ(SvcForm->palette().color(QPalette::Window), QColor(0xCB, 0xCB, 0xCB));
  EXPECT_FALSE(SvcForm->isVisible()) << "created hidden at start";
  EXPECT_FALSE(SvcForm->Timer1()->isActive());
  EXPECT_EQ(SvcForm->Timer1()->interval(), 3000);
  SvcForm->show();
  SvcForm->CloseButton()->click();
  EXPECT_FALSE(SvcForm->isVisible());
}

TEST_F(ServiceMenuTest, InstallWhileRunningOnlyConnects) {
  UseBoard(kTestBoard);
  guard_.RegisterAndStart(install_.File("drv/corvanesvc"));
  Start();
  EXPECT_FALSE(Menu().InstallServiceItem()->isEnabled());
  EXPECT_TRUE(Menu().UninstallServiceItem()->isEnabled());

  Main().InstallService1Click();

  EXPECT_THAT(Lines(), ElementsAre("Connect to manager...OK"));
  EXPECT_THAT(waits_, IsEmpty());
  EXPECT_TRUE(SvcForm->isVisible());
  EXPECT_TRUE(SvcForm->Timer1()->isActive());
  SvcForm->Timer1Timer();  // its tick, 3 s later
  EXPECT_FALSE(SvcForm->isVisible());
  EXPECT_FALSE(SvcForm->Timer1()->isActive());
  EXPECT_FALSE(Menu().InstallServiceItem()->isEnabled());
  EXPECT_TRUE(guard_.Running());
}

TEST_F(ServiceMenuTest, UninstallWhileStoppedRunsTheServiceProgram) {
  UseBoard(kTestBoard);
  guard_.Register(install_.File("drv/corvanesvc"));
  Start();
  EXPECT_TRUE(Menu().InstallServiceItem()->isEnabled());
  EXPECT_TRUE(Menu().UninstallServiceItem()->isEnabled());

  settled_ = [this] { return !guard_.Registered(); };
  Main().UninstallService1Click();

  EXPECT_THAT(Lines(),
              ElementsAre("Connect to manager...OK", "Uninstall...OK", "Service has been uninstalled!"));
  EXPECT_THAT(waits_, ElementsAre(3000u));
  EXPECT_FALSE(guard_.Registered()) << "corvanesvc /uninstall /silent removed it";
  EXPECT_TRUE(Menu().InstallServiceItem()->isEnabled());
  EXPECT_FALSE(Menu().UninstallServiceItem()->isEnabled());
  EXPECT_TRUE(SvcForm->Timer1()->isActive());
}

TEST_F(ServiceMenuTest, InstallAndUninstallTheWholeWay) {
  UseBoard(kTestBoard);
  Start();
  EXPECT_TRUE(Menu().InstallServiceItem()->isEnabled());
  EXPECT_FALSE(Menu().UninstallServiceItem()->isEnabled());

  settled_ = [this] { return guard_.RegistrationDone(); };
  Main().InstallService1Click();
  EXPECT_THAT(Lines(), ElementsAre("Connect to manager...OK", "Loading...OK", "Starting...OK",
                                   "Service has been installed!"));
  EXPECT_THAT(waits_, ElementsAre(3000u, 3000u));
  EXPECT_TRUE(guard_.Running());
  EXPECT_FALSE(Menu().InstallServiceItem()->isEnabled());
  EXPECT_TRUE(Menu().UninstallServiceItem()->isEnabled());
  SvcForm->Timer1Timer();

  waits_.clear();
  settled_ = [this] { return !guard_.Registered(); };
  Main().UninstallService1Click();
  EXPECT_THAT(Lines(), ElementsAre("Connect to manager...OK", "Stopping...OK", "Uninstall...OK",
                                   "Service has been uninstalled!"));
  EXPECT_THAT(waits_, ElementsAre(3000u, 3000u));
  EXPECT_FALSE(guard_.Running());
  EXPECT_FALSE(guard_.Registered());
  EXPECT_TRUE(Menu().InstallServiceItem()->isEnabled());
  EXPECT_FALSE(Menu().UninstallServiceItem()->isEnabled());
}

// Remembers the lines of a list as they were when it was last painted.
class PaintedLines : public QObject {
 public:
  explicit PaintedLines(QListWidget* list) : list_(list) { list->viewport()->installEventFilter(this); }
  QStringList lines;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      lines.clear();
      for (int i = 0; i < list_->count(); ++i) lines << list_->item(i)->text();
    }
    return false;
  }

 private:
  QListWidget* list_;
};

TEST_F(ServiceMenuTest, EachLineIsOnTheScreenWhileTheNextStepRuns) {
  UseBoard(kTestBoard);
  Start();
  PaintedLines painted(SvcForm->ListBox1());
  struct Seen {
    QStringList lines, painted;
    bool exposed;
  };
  std::vector<Seen> seen;
  SetInstallWait([&](unsigned) {
    seen.push_back({Lines(), painted.lines, SvcForm->windowHandle()->isExposed()});
    // A second command asked for meanwhile waits for this one.
    Main().InstallService1Click();
    Main().UninstallService1Click();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!guard_.RegistrationDone() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  Main().InstallService1Click();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_THAT(seen[0].lines, ElementsAre("Connect to manager...OK", "Loading..."));
  EXPECT_THAT(seen[1].lines, ElementsAre("Connect to manager...OK", "Loading...OK", "Starting..."));
  for (const Seen& s : seen) {
    EXPECT_TRUE(s.exposed);
    EXPECT_EQ(s.painted, s.lines) << "painted before the wait began";
  }
  EXPECT_EQ(painted.lines, Lines());
}

TEST_F(ServiceMenuTest, TheRealWaitKeepsTheTimersRunning) {
  UseBoard(kTestBoard);
  Start();
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  QElapsedTimer clock;
  clock.start();
  TSvcForm::RespondingWait(200);
  EXPECT_GE(clock.elapsed(), 190);
  EXPECT_GE(ticks, 5);
}

TEST_F(ServiceMenuTest, RegisteredButStoppedIsStartedWithTwoDots) {
  UseBoard(kTestBoard);
  guard_.Register(install_.File("drv/corvanesvc"));
  Start();
  Main().InstallService1Click();
  EXPECT_THAT(Lines(),
              ElementsAre("Connect to manager...OK", "Starting...OK", "Service has been installed!"));
  EXPECT_THAT(waits_, ElementsAre(3000u));
  EXPECT_TRUE(guard_.Running());
  EXPECT_FALSE(Menu().InstallServiceItem()->isEnabled());
}

TEST_F(ServiceMenuTest, FailuresLeaveTheWindowOpen) {
  UseBoard(kTestBoard);
  std::filesystem::remove(install_.File("drv/corvanesvc"));  // the service program is missing
  Start();

  Main().InstallService1Click();
  EXPECT_THAT(Lines(), ElementsAre("Connect to manager...OK", "Loading...", "Service install error!"));
  EXPECT_THAT(waits_, ElementsAre(3000u));

  Main().UninstallService1Click();
  EXPECT_THAT(Lines(), ElementsAre("Connect to manager...", "Service uninstall error!"));
  EXPECT_TRUE(SvcForm->isVisible());
  EXPECT_FALSE(SvcForm->Timer1()->isActive());
  EXPECT_TRUE(Menu().InstallServiceItem()->isEnabled());
  EXPECT_FALSE(Menu().UninstallServiceItem()->isEnabled());
}

TEST_F(ServiceMenuTest, UnreachableManagerEndsWithConnectFailed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to shut a user out of the root folder";
  UseBoard(kTestBoard);
  Start();
  // A user who cannot enter the machine's root folder cannot reach the
  // service records: the connection itself fails.
  ASSERT_EQ(::chmod(root_.path().c_str(), 0700), 0);
  {
    EffectiveUser nobody;
    ASSERT_TRUE(nobody.Dropped());
    Main().InstallService1Click();
    EXPECT_THAT(Lines(), ElementsAre("Connect to manager...", "Connect failed!", "Service install error!"));
    Main().UninstallService1Click();
    EXPECT_THAT(Lines(), ElementsAre("Connect to manager...", "Connect failed!", "Service uninstall error!"));
  }
  ASSERT_EQ(::chmod(root_.path().c_str(), 0755), 0);
  EXPECT_TRUE(SvcForm->isVisible());
  EXPECT_FALSE(SvcForm->Timer1()->isActive());
  EXPECT_THAT(waits_, IsEmpty());
}

TEST_F(ServiceMenuTest, UserWithoutRightsSeesBothItemsDisabled) {
  UseBoard(kTestBoard);
  guard_.Register(install_.File("drv/corvanesvc"));
  {
    EffectiveUser nobody;
    ASSERT_TRUE(nobody.Dropped());
    Start();
    EXPECT_FALSE(Menu().InstallServiceItem()->isEnabled());
    EXPECT_FALSE(Menu().UninstallServiceItem()->isEnabled());
  }
  Main().RefreshServiceMenu();  // with rights again
  EXPECT_TRUE(Menu().InstallServiceItem()->isEnabled());
  EXPECT_TRUE(Menu().UninstallServiceItem()->isEnabled());
}

TEST_F(ServiceMenuTest, AServiceThatDoesNotAnswerHoldsNeitherTheStartNorTheMenu) {
  UseBoard(kTestBoard);
  guard_.Register(install_.File("drv/corvanesvc"));
  // Something listens on the service's socket and never answers: a hung service.
  std::filesystem::create_directories(platform::svcwire::ServicesFolder());
  const std::string path = platform::svcwire::SocketPath(kSmartServiceName);
  const int hung = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(hung, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(hung, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(hung, 8), 0);

  Start();
  EXPECT_TRUE(Main().ServiceMenuPending()) << "the start-up returned with the service's state still asked";
  EXPECT_FALSE(Main().InstallServiceItem()->isEnabled()) << "nothing offered before the state is known";
  // A state that cannot be had: the service is there, but not to be removed.
  EXPECT_TRUE(Menu().InstallServiceItem()->isEnabled());
  EXPECT_FALSE(Main().UninstallServiceItem()->isEnabled());

  // Asked again while the last question is still out: one more question after it.
  Main().RefreshServiceMenu();
  Main().RefreshServiceMenu();
  EXPECT_TRUE(Main().ServiceMenuPending());
  ::close(hung);
  std::filesystem::remove(path);
  EXPECT_TRUE(Menu().InstallServiceItem()->isEnabled()) << "registered, not running";
  EXPECT_TRUE(Main().UninstallServiceItem()->isEnabled());
}

TEST_F(ServiceMenuTest, NineXFamilyKeepsBothItemsDisabled) {
  UseBoard(R"({"os": "9x", "chipset": {"host_vendor": "0x8086", "host_device": "0x2570",
    "lpc_device": "0x24D0", "smbus": {"device": "0x24D3", "io_base": "0x0400"}}})");
  guard_.Register(install_.File("drv/corvanesvc"));
  Start();
  EXPECT_FALSE(Menu().InstallServiceItem()->isEnabled());
  EXPECT_FALSE(Menu().UninstallServiceItem()->isEnabled());
  Main().RefreshServiceMenu();
  EXPECT_FALSE(Menu().InstallServiceItem()->isEnabled());
  EXPECT_FALSE(Menu().UninstallServiceItem()->isEnabled());
}

}  // namespace
