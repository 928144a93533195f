// SPDX-License-Identifier: Apache-2.0
// The disk tick of a monitor whose disks come through the SMART service: the
// refresh waits for the service off the window's thread. A test service
// (late_refresh_service.cpp) holds each refresh until the test releases it.
#include <QCoreApplication>
#include <QTimer>
#include <QtTest/QTest>

#include <filesystem>
#include <functional>

#include "options/optionsform.h"
#include "settings/param.h"
#include "smart/service_refresh.h"
#include "tests/smart/late_service_window.h"

namespace {

class ServiceRefreshWindowTest : public LateServiceWindowTest {
 protected:
  void SetUp() override {
    LateServiceWindowTest::SetUp();
    if (IsSkipped()) return;
    guard_.RegisterAndStart(LATE_REFRESH_SERVICE_BIN);
  }

  // The monitor's start-up by a user without rights; the rows show the scan.
  void StartAsUser() {
    LateServiceWindowTest::StartAsUser(true);
    ASSERT_EQ(SmartRoute(), SmartRouteKind::kService);
    ASSERT_EQ(DiskList.DiskCount, 2);
    ASSERT_EQ(Row(0), Celsius("41 \xB0"
                              "C / 106 \xB0"
                              "F"));
  }

  void Release() { Put("release-refresh", "go"); }
  int RefreshesReceived() const { return Received("refreshes"); }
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
  // A caller that renews the disks at once (the report's) takes a tick's refresh out.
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

TEST_F(ServiceRefreshWindowTest, OptionsOkAndResetReturnWithTheRefreshOutAndTheRowsTakeItsAnswer) {
  // Both renew the disks with the corrections they put in force; neither
  // waits for the service.
  StartAsUser();
  TOptionsForm& options = *windows_.options;
  struct Case {
    const char* button;
    std::function<void()> click;
    const char* renewed;
  };
  const Case cases[] = {
      {"OK",
       [&options] {
         TempParam.Slots[kSlotHd0].Correction = 2;
         options.glSpeedButton1Click();
       },
       "54 \xB0"
       "C / 129 \xB0"
       "F"},
      {"Reset to default", [&options] { options.glSpeedButton3Click(); },
       "52 \xB0"
       "C / 126 \xB0"
       "F"},
  };
  int sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    std::filesystem::remove(root_.File("release-refresh"));
    const QString before = Row(0);
    options.Open();
    c.click();
    EXPECT_FALSE(options.isVisible());
    EXPECT_TRUE(ServiceRefreshInFlight()) << "the click returned with the service still holding its refresh";
    EXPECT_EQ(Row(0), before);
    Release();
    QTRY_COMPARE_WITH_TIMEOUT(Row(0), Celsius(c.renewed), 5000);
    EXPECT_FALSE(ServiceRefreshInFlight());
    EXPECT_EQ(RefreshesReceived(), ++sent);
  }
}

}  // namespace
