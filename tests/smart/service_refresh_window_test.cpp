// The disk tick of a monitor whose disks come through the SMART service: the
// refresh waits for the service off the window's thread. A test service
// (late_refresh_service.cpp) holds each refresh until the test releases it.
#include <QCoreApplication>
#include <QTimer>
#include <QtTest/QTest>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "corvane/mainform.h"
#include "corvane/valuelabel.h"
#include "look/cp1252.h"
#include "smart/service_refresh.h"
#include "smart/smart_access.h"
#include "tests/corvane/monitor_fixture.h"
#include "tests/install/effective_user.h"
#include "tests/install/service_guard.h"

namespace {

class ServiceRefreshWindowTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "the service runs as root";
    // A disk at drive 0 that a user without rights may not open: the service route.
    nlohmann::json board = nlohmann::json::parse(kTestBoard);
    board["disks"] = nlohmann::json::parse(R"([{"drive": 0, "temperature": [30]}])");
    UseBoard(board.dump());
    guard_.RegisterAndStart(LATE_REFRESH_SERVICE_BIN);
  }
  void TearDown() override {
    windows_ = {};
    guard_.StopAndRemove();
    MonitorTest::TearDown();
  }

  // The monitor's start-up by a user without rights; the rows show the scan.
  void StartAsUser() {
    {
      EffectiveUser user;
      ASSERT_TRUE(user.Dropped());
      Start();
    }
    ASSERT_EQ(SmartRoute, SmartRouteKind::kService);
    ASSERT_EQ(DiskList.DiskCount, 2);
    ASSERT_EQ(Row(0), Celsius("41 \xB0"
                              "C / 106 \xB0"
                              "F"));
  }

  QString Row(std::size_t disk) const { return windows_.main->ValueLabelOf(kSlotHd0 + disk)->text(); }
  static QString Celsius(const char* bytes) { return FromWin1252(bytes); }
  void Release() { std::ofstream(root_.File("release-refresh")) << "go\n"; }
  int RefreshesReceived() const {
    std::ifstream in(root_.File("refreshes"));
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  }

  ServiceGuard guard_;
};

TEST_F(ServiceRefreshWindowTest, TheWindowGoesOnWhileTheServiceHoldsTheRefreshAndShowsTheLateAnswer) {
  StartAsUser();
  TMainForm& m = *windows_.main;

  m.Timer3Timer();
  // The tick has returned with the service still holding the refresh.
  EXPECT_TRUE(ServiceRefreshInFlight());
  m.Timer3Timer();  // a second tick while it is out sends nothing
  bool ran = false;
  QTimer::singleShot(0, &m, [&ran] { ran = true; });
  QTRY_VERIFY_WITH_TIMEOUT(ran, 5000);
  EXPECT_TRUE(ServiceRefreshInFlight()) << "the window's events ran while the refresh was out";
  EXPECT_EQ(Row(0), Celsius("41 \xB0"
                            "C / 106 \xB0"
                            "F"));

  Release();
  QTRY_COMPARE_WITH_TIMEOUT(Row(0),
                            Celsius("52 \xB0"
                                    "C / 126 \xB0"
                                    "F"),
                            5000);
  EXPECT_EQ(Row(1), Celsius("56 \xB0"
                            "C / 133 \xB0"
                            "F"));
  EXPECT_FALSE(ServiceRefreshInFlight());
  EXPECT_EQ(RefreshesReceived(), 1);
  // Both rows were read by this refresh: the history takes them as fresh.
  EXPECT_EQ(m.Disks().stale & 0x03, 0);

  // The next tick sends the next refresh.
  m.Timer3Timer();
  EXPECT_TRUE(ServiceRefreshInFlight());
  QTRY_VERIFY_WITH_TIMEOUT(!ServiceRefreshInFlight(), 5000);
  EXPECT_EQ(RefreshesReceived(), 2);
}

TEST_F(ServiceRefreshWindowTest, ExitWithARefreshOutWaitsForItAndClosesTheService) {
  StartAsUser();
  windows_.main->Timer3Timer();
  ASSERT_TRUE(ServiceRefreshInFlight());
  ASSERT_TRUE(ServiceHandleKept());

  Exit();
  EXPECT_FALSE(ServiceRefreshInFlight());
  EXPECT_FALSE(ServiceHandleKept());
  // The reply the worker posted finds a closed window and changes nothing.
  QCoreApplication::processEvents();
  EXPECT_EQ(Row(0), Celsius("41 \xB0"
                            "C / 106 \xB0"
                            "F"));
  windows_ = {};
}

TEST_F(ServiceRefreshWindowTest, ASynchronousRefreshTakesTheOneOutInsteadOfSendingAnother) {
  // The options dialog's OK renews the disks at once, also with a tick's refresh out.
  StartAsUser();
  windows_.main->Timer3Timer();
  ASSERT_TRUE(ServiceRefreshInFlight());
  Release();
  EXPECT_TRUE(RefreshDisks());
  EXPECT_FALSE(ServiceRefreshInFlight());
  EXPECT_EQ(DiskList.DiskTemp[0], 52);
  EXPECT_EQ(RefreshesReceived(), 1);
  // The posted reply then finds nothing left to take.
  QCoreApplication::processEvents();
  EXPECT_EQ(Row(0), Celsius("52 \xB0"
                            "C / 126 \xB0"
                            "F"));
}

}  // namespace
