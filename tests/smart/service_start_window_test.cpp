// SPDX-License-Identifier: Apache-2.0
// The start-up of a monitor whose disks come through the SMART service: the
// window comes up without waiting for the service's status answer and scan,
// and what the service answers (disks, an error box, the install notice)
// comes into the window when it is in. A test service (late_refresh_service.cpp)
// holds the scan until the test releases it.
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <ostream>
#include <string>
#include <vector>

#include "options/optionsform.h"
#include "smart/service_start.h"
#include "tests/smart/late_service_window.h"

namespace {

using ServiceStartWindowTest = LateServiceWindowTest;

TEST_F(ServiceStartWindowTest, TheWindowIsUpWhileTheServiceHoldsTheScanAndTheDiskRowsComeWithItsAnswer) {
  guard_.RegisterAndStart(LATE_REFRESH_SERVICE_BIN);
  Put("hold-scan", "4000");
  StartAsUser(false);
  TMainForm& m = *windows_.main;

  // The start-up has returned with the service still holding the scan: the
  // sensor timer runs, the disk rows and the disk timer are not there yet.
  ASSERT_TRUE(SmartStartInFlight());
  EXPECT_FALSE(DiskRowShown(0));
  EXPECT_TRUE(m.Timer(2)->isActive());
  EXPECT_FALSE(m.Timer(3)->isActive());
  const int heightWithoutDisks = m.height();
  // The window's own timer shows it, the scan still held.
  ASSERT_TRUE(m.Timer(4)->isActive());
  QTRY_VERIFY_WITH_TIMEOUT(m.isVisible(), 3000);
  EXPECT_TRUE(SmartStartInFlight());
  EXPECT_FALSE(DiskRowShown(0));

  // The settings, opened on the temperatures before the answer, find none.
  TOptionsForm& options = *windows_.options;
  options.Open();
  options.Tree()->setCurrentItem(options.Root(TreeRoot::kTemperatures));
  options.TreeView1Click();
  EXPECT_TRUE(Children(TreeRoot::kTemperatures).isEmpty());
  EXPECT_EQ(options.GroupLabel()->text(), "Sensors not found");

  Put("release-scan", "go");
  ASSERT_TRUE(AwaitDisks());
  EXPECT_EQ(SmartRoute(), SmartRouteKind::kService);
  ASSERT_EQ(DiskList.DiskCount, 2);
  EXPECT_TRUE(DiskRowShown(0));
  EXPECT_TRUE(DiskRowShown(1));
  EXPECT_EQ(Row(0), Celsius("41 \xB0"
                            "C / 106 \xB0"
                            "F"));
  EXPECT_EQ(Row(1), Celsius("45 \xB0"
                            "C / 113 \xB0"
                            "F"));
  EXPECT_GT(m.height(), heightWithoutDisks);
  EXPECT_TRUE(m.Timer(3)->isActive());
  EXPECT_TRUE(messageBoxes_.empty());
  EXPECT_EQ(notices_, 0);
  // The open settings list the disks once each and count them (the user
  // without rights has no ISA chip to list); the page shown says so at once.
  EXPECT_EQ(Children(TreeRoot::kTemperatures), QStringList({"HD0", "HD1"}));
  EXPECT_EQ(options.Counts().temps, 2);
  EXPECT_EQ(options.GroupLabel()->text(), "");
  EXPECT_EQ(options.GroupPage()->title(), "Temperatures");
}

// A start whose service fails it: the window comes first, then what a start
// that waited would have shown, and no disk rows.
struct Refusal {
  const char* name;
  bool running;     // the service's program runs (else it is only installed)
  bool diesOnScan;  // it ends when the scan comes, without a reply
  std::vector<std::string> boxes;
  int notices;
};

void PrintTo(const Refusal& refusal, std::ostream* os) {
  *os << refusal.name;
}

class ServiceStartRefusalTest : public LateServiceWindowTest,
                                public ::testing::WithParamInterface<Refusal> {};

TEST_P(ServiceStartRefusalTest, ComesAfterTheWindowAsAtAStartThatWaited) {
  const Refusal& refusal = GetParam();
  if (refusal.running) {
    guard_.RegisterAndStart(LATE_REFRESH_SERVICE_BIN);
  } else {
    guard_.Register(LATE_REFRESH_SERVICE_BIN);
  }
  if (refusal.diesOnScan) Put("die-on-scan", "");
  StartAsUser(false);
  TMainForm& m = *windows_.main;
  // Nothing is shown before the window's events run.
  EXPECT_TRUE(messageBoxes_.empty());
  EXPECT_EQ(notices_, 0);

  ASSERT_TRUE(AwaitDisks());
  EXPECT_EQ(messageBoxes_, refusal.boxes);
  EXPECT_EQ(notices_, refusal.notices);
  EXPECT_EQ(DiskList.DiskCount, 0);
  EXPECT_FALSE(DiskRowShown(0));
  EXPECT_FALSE(m.Timer(3)->isActive());
}

INSTANTIATE_TEST_SUITE_P(Services, ServiceStartRefusalTest,
                         ::testing::Values(Refusal{"EndsDuringTheScan", true, true, {"Corvane: 1053"}, 0},
                                           Refusal{"InstalledButStopped", false, false, {}, 1}),
                         [](const ::testing::TestParamInfo<Refusal>& test) {
                           return std::string(test.param.name);
                         });

TEST_F(ServiceStartWindowTest, ClosingWhileTheServiceHoldsTheScanWaitsForItAndDropsItsAnswer) {
  guard_.RegisterAndStart(LATE_REFRESH_SERVICE_BIN);
  // The service answers after a second at the latest: the close waits for that.
  Put("hold-scan", "1000");
  for (const bool throughExit : {true, false}) {
    SCOPED_TRACE(throughExit ? "Exit" : "the window destroyed");
    StartAsUser(false);
    ASSERT_TRUE(SmartStartInFlight());
    if (throughExit) Exit();
    windows_ = {};
    EXPECT_FALSE(SmartStartInFlight());
    EXPECT_FALSE(ServiceHandleKept());
    // The answer the worker posted finds no window and changes nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(DiskList.DiskCount, 0);
    EXPECT_TRUE(messageBoxes_.empty());
  }
}

}  // namespace
