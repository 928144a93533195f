// SPDX-License-Identifier: Apache-2.0
// The start-up sequence on an emulated board: rows, texts, colours, timers,
// the stored window settings, TestMode, and the first alarm.

#include <gmock/gmock.h>

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

#include "corvane/alarmform.h"
#include "corvane/mainform.h"
#include "corvane/valuelabel.h"
#include "display/alarms.h"
#include "display/layout.h"
#include "display/no_sensor.h"
#include "display/value_text.h"
#include "hardware/binding.h"
#include "look/cp1252.h"
#include "look/skinframe.h"
#include "options/optionsform.h"
#include "options/widgets.h"
#include "platform/system.h"
#include "settings/defaults.h"
#include "settings/param.h"
#include "settings/switches.h"
#include "smart/disklist.h"
#include "tests/corvane/monitor_fixture.h"
#include "tests/support/layout_check.h"

namespace {

QString Win(const std::string& bytes) {
  return FromWin1252(bytes);
}

class StartupTest : public MonitorTest {
 protected:
  void OpenOptionsAndPressOk() {
    windows_.main->Settings1Click();
    windows_.options->OkButton()->click();
    ASSERT_TRUE(FileExists(SettingsFile()));
  }
};

TEST_F(StartupTest, FirstRunShowsTheBoardsRowsTextsAndColours) {
  UseBoard(kTestBoard);
  Start();
  TMainForm& m = *windows_.main;

  // Created into the tray; Timer4 brings it back, the sensor timer runs, no disk timer.
  EXPECT_TRUE(m.isHidden());
  EXPECT_TRUE(m.Timer(1)->isActive());
  EXPECT_TRUE(m.Timer(2)->isActive());
  EXPECT_EQ(m.Timer(2)->interval(), 5000);
  EXPECT_FALSE(m.Timer(3)->isActive());
  EXPECT_TRUE(m.Timer(4)->isActive());
  EXPECT_EQ(m.Timer(4)->interval(), 1500);
  EXPECT_EQ(m.DefaultItem()->text(), "Minimize");

  // The default place of a first run.
  const platform::ScreenSize screen = platform::GetScreenSize();
  EXPECT_EQ(m.pos(), QPoint(screen.width - 210, screen.height - 500));
  EXPECT_EQ(m.width(), 170);

  EXPECT_EQ(m.ValueLabelOf(kSlotCpu)->text(), Win("75 \xB0"
                                                  "C / 167 \xB0"
                                                  "F"));
  EXPECT_EQ(m.ValueLabelOf(kSlotSys)->text(), Win("40 \xB0"
                                                  "C / 104 \xB0"
                                                  "F"));
  EXPECT_EQ(m.ValueLabelOf(kSlot12V)->text(), Win(VoltText(*BoundVolt(Param.Slots[kSlot12V]))));
  EXPECT_TRUE(m.ValueLabelOf(kSlotCpuFan)->text().endsWith(" RPM"));
  EXPECT_EQ(m.NameLabelOf(kSlotMinus12V)->text(), "-12V :");

  // The CPU is over its limit of 70: red bold; the others black regular.
  EXPECT_EQ(m.ValueLabelOf(kSlotCpu)->color(), QColor(255, 0, 0));
  EXPECT_TRUE(m.ValueLabelOf(kSlotCpu)->bold());
  EXPECT_EQ(m.ValueLabelOf(kSlotSys)->color(), QColor(0, 0, 0));
  EXPECT_FALSE(m.ValueLabelOf(kSlotSys)->bold());

  // Three temperature rows in the first panel; no disk rows; placed as laid out.
  EXPECT_TRUE(m.Panel(0)->isVisibleTo(&m));
  EXPECT_EQ(m.Panel(0)->geometry(), QRect(0, 3, 155, 24 + 3 * 16 + 6));
  EXPECT_TRUE(m.ValueLabelOf(kSlotAux)->isVisibleTo(&m));
  EXPECT_FALSE(m.ValueLabelOf(kSlotHd0)->isVisibleTo(&m));
  EXPECT_EQ(m.PictureOf(kSlotSys)->pos(), QPoint(8, 40));
  EXPECT_EQ(m.NameLabelOf(kSlotSys)->pos(), QPoint(28, 40));
  EXPECT_EQ(m.ValueLabelOf(kSlotSys)->pos(), QPoint(64, 40));
  EXPECT_EQ(m.ValueLabelOf(kSlotVCoreA)->x(), 78);
  EXPECT_TRUE(m.Panel(1)->isVisibleTo(&m));
  EXPECT_TRUE(m.Panel(2)->isVisibleTo(&m));
  EXPECT_EQ(m.Panel(1)->y(), 3 + m.Panel(0)->height() + 3);
  EXPECT_EQ(m.height(), m.Panel(2)->y() + m.Panel(2)->height() + 3 + 20);
}

TEST_F(StartupTest, TheFirstPassRaisesNoAlarmWindowAndTheNextDoes) {
  UseBoard(kTestBoard);
  Start();
  TMainForm& m = *windows_.main;
  TAlarmForm& alarm = *windows_.alarm;
  EXPECT_TRUE(AlarmsArmed);
  EXPECT_FALSE(alarm.isVisible());
  EXPECT_EQ(Param.Slots[kSlotCpu].AlarmActive, 0);

  m.Timer2Timer();
  ASSERT_TRUE(alarm.isVisible());
  EXPECT_TRUE(AlarmShown);
  EXPECT_TRUE(HasTaskbarEntry(alarm));
  EXPECT_EQ(alarm.AlarmLine(0)->text(), Win("CPU temperature is 75 \xB0"
                                            "C / 167 \xB0"
                                            "F"));
  EXPECT_TRUE(alarm.AlarmLine(0)->isVisibleTo(&alarm));
  EXPECT_FALSE(alarm.AlarmLine(1)->isVisibleTo(&alarm));
  const platform::ScreenSize screen = platform::GetScreenSize();
  EXPECT_EQ(alarm.geometry(), QRect(screen.width - 216, screen.height - 160, 200, 104));
  EXPECT_EQ(alarm.Panel1()->height(), 78);
  EXPECT_EQ(alarm.CloseButton()->y(), 52);

  // Close: gone while the value stays where it is.
  alarm.glSpeedButton1Click();
  EXPECT_FALSE(alarm.isVisible());
  EXPECT_FALSE(AlarmShown);
  EXPECT_FALSE(HasTaskbarEntry(alarm));
  m.Timer2Timer();
  EXPECT_FALSE(alarm.isVisible());
}

TEST_F(StartupTest, StoredWindowSettingsAreApplied) {
  struct Case {
    std::uint8_t windowMode;
    std::uint8_t startMinimized;
    std::int32_t alpha;
    bool onTop, onDesktop;
    double opacity;
  };
  const Case cases[] = {
      {0, 0, 0, false, true, 1.0},
      {1, 1, 50, true, false, 127.0 / 255.0},
      // Beyond the slider's 94: the options dialog, created after the main
      // window, fills its slider with the clamped 94 and previews that opacity.
      {2, 0, 100, false, false, 15.0 / 255.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "WindowMode " << int(c.windowMode));
    Param = {};
    SetDefaults();
    Param.WindowMode = c.windowMode;
    Param.StartMinimized = c.startMinimized;
    Param.Alpha = c.alpha;
    Param.WindowLeft = 40;
    Param.WindowTop = 50;
    Param.Slots[kSlotCpu].AlarmActive = 1;
    const ParamBytes bytes = SerializeParam(Param);
    WriteFileBytes(SettingsFile(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    Param = {};
    Start();
    TMainForm& m = *windows_.main;
    EXPECT_EQ(m.windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTop);
    EXPECT_EQ(m.windowFlags().testFlag(Qt::WindowStaysOnBottomHint), c.onDesktop);
    EXPECT_EQ(GetParentWindow(m), c.onDesktop ? kProgmanWindow : kNoWindow);
    EXPECT_EQ(SavedParent, kNoWindow);
    EXPECT_NEAR(m.windowOpacity(), c.opacity, 0.002);
    EXPECT_EQ(m.pos(), QPoint(40, 50));
    EXPECT_EQ(m.Timer(4)->isActive(), c.startMinimized == 0);
    EXPECT_EQ(m.DefaultItem()->text(), c.startMinimized == 0 ? "Minimize" : "Restore");
    EXPECT_EQ(Param.Slots[kSlotCpu].AlarmActive, 0);
    windows_ = {};
  }
}

TEST_F(StartupTest, TestModeBindsEverySensorSlotToTheFirstChipAndAssumesTwoDisks) {
  UseBoard(kTestBoard);
  TestMode = true;
  Param = {};
  SetDefaults();
  Param.Slots[kSlotHd0].Shown = 0;
  Param.Slots[kSlotHd0 + 2].Shown = 1;
  const ParamBytes bytes = SerializeParam(Param);
  WriteFileBytes(SettingsFile(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  Start();
  TMainForm& m = *windows_.main;
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    SCOPED_TRACE(slot);
    if (KindOfSlot(slot) == SlotKind::kDisk) {
      EXPECT_EQ(Param.Slots[slot].Chip, slot - kSlotHd0);
    } else {
      EXPECT_EQ(Param.Slots[slot].Chip, 0);
      EXPECT_TRUE(m.ValueLabelOf(slot)->isVisibleTo(&m));
    }
  }
  EXPECT_EQ(DiskList.DiskCount, 2);
  EXPECT_EQ(Param.Slots[kSlotHd0].Shown, 1);
  EXPECT_TRUE(m.ValueLabelOf(kSlotHd0)->isVisibleTo(&m));
  EXPECT_TRUE(m.ValueLabelOf(kSlotHd0 + 1)->isVisibleTo(&m));
  EXPECT_FALSE(m.ValueLabelOf(kSlotHd0 + 2)->isVisibleTo(&m));
  EXPECT_TRUE(m.Timer(3)->isActive());
  EXPECT_EQ(m.Timer(3)->interval(), 120 * 1000);
}

// A machine where nothing can be read yet (no driver loaded, a container):
// the window says so and what to do, in the rows' place, whole; the tray's
// tooltip says it in a line. An "OK" in the options there does not keep the
// chips found later out of the window.
TEST_F(StartupTest, WithNothingFoundTheWindowSaysWhatToDoUntilTheChipsCome) {
  Start();  // no board: port access fails, no hwmon device, no disk
  TMainForm& m = *windows_.main;
  EXPECT_EQ(m.width(), MainWindowWidth);
  for (int p = 0; p < 3; ++p) EXPECT_FALSE(m.Panel(p)->isVisibleTo(&m));
  ASSERT_TRUE(m.NoSensorPanel()->isVisibleTo(&m));
  const QLabel& text = *m.NoSensorLabel();
  EXPECT_EQ(text.text(), Win(kNoSensorText));
  EXPECT_TRUE(text.text().contains("sensors-detect"));
  EXPECT_EQ(text.font(), m.font());
  // The text whole: wrapped within the panel, the window grown to hold it.
  EXPECT_GE(text.height(), text.heightForWidth(text.width()));
  EXPECT_GT(text.heightForWidth(text.width()), 4 * text.fontMetrics().height());
  const QRect inWindow(text.mapTo(&m, QPoint(0, 0)), text.size());
  EXPECT_TRUE(m.rect().adjusted(3, TitleBar::kHeight, -3, -3).contains(inWindow))
      << inWindow.bottom() << " in a window " << m.height() << " high";
  EXPECT_THAT(LayoutFaults(m), ::testing::IsEmpty());
  EXPECT_EQ(m.TrayIcon()->toolTip(), Win(kNoSensorTrayLine));
  EXPECT_TRUE(m.TrayIconImage().isNull());

  // "OK" with nothing changed, then the drivers come and the monitor starts again.
  OpenOptionsAndPressOk();
  Exit();
  windows_ = {};
  Param = {};
  UseBoard(kTestBoard);
  Start();
  TMainForm& again = *windows_.main;
  EXPECT_FALSE(again.NoSensorPanel()->isVisibleTo(&again));
  for (std::size_t slot : {kSlotCpu, kSlotSys, kSlotAux, kSlotCpuFan, kSlotVCoreA})
    EXPECT_TRUE(again.ValueLabelOf(slot)->isVisibleTo(&again)) << kSlotNames[slot];
  EXPECT_EQ(again.height(), ComputeSensorLayout(0).windowHeight);
  EXPECT_TRUE(again.TrayIcon()->toolTip().startsWith("CPU: 75"));
}

}  // namespace
