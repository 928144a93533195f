// The running main window: position tracking, tray picture and input,
// minimize and restore, and the shutdown that puts the fans back to full speed.

#include <gmock/gmock.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <csignal>
#include <functional>
#include <set>

#include "corvane/about.h"
#include "corvane/alarmform.h"
#include "corvane/mainform.h"
#include "corvane/popupmenu.h"
#include "corvane/svcform.h"
#include "corvane/trayicon.h"
#include "hardware/fancontrol.h"
#include "hardware/portio.h"
#include "look/form_look.h"
#include "options/optionsform.h"
#include "settings/param.h"
#include "settings/settingsfile.h"
#include "settings/switches.h"
#include "tests/corvane/monitor_fixture.h"
#include "tests/support/layout_check.h"
#include "tests/support/lock_holder.h"

namespace {

class WindowTest : public MonitorTest {};

TEST_F(WindowTest, Timer1SavesThePositionOnlyAfterAMove) {
  UseBoard(kTestBoard);
  Start();
  TMainForm& m = *windows_.main;
  m.Timer1Timer();
  EXPECT_FALSE(FileExists(SettingsFile()));  // still where it was placed

  m.move(m.x() + 25, m.y() - 10);
  m.Timer1Timer();
  ASSERT_TRUE(FileExists(SettingsFile()));
  ParamRecord stored;
  DeserializeParam(ReadFileBytes(SettingsFile()), stored);
  EXPECT_EQ(stored.WindowLeft, m.x());
  EXPECT_EQ(stored.WindowTop, m.y());

  std::remove(SettingsFile().c_str());
  m.Timer1Timer();
  EXPECT_FALSE(FileExists(SettingsFile()));
}

TEST_F(WindowTest, NoControlOverlapsInTheMonitorsWindows) {
  TestMode = true;  // every row, and two disks
  UseBoard(kTestBoard);
  Start();
  TMainForm& m = *windows_.main;
  m.Timer4Timer();
  m.UpdateSensorLabels();  // the Cpu's alarm brings up the alarm window
  ASSERT_TRUE(windows_.alarm->isVisible());
  SvcForm->ClearAndShow();
  SvcForm->Add("Connect to manager...OK");
  SvcForm->Add("Service has been installed!");
  TAboutForm about(&m);
  about.show();
  QCoreApplication::processEvents();
  for (const QWidget* w : std::initializer_list<const QWidget*>{&m, windows_.alarm.get(), SvcForm, &about}) {
    EXPECT_THAT(LayoutFaults(*w), ::testing::IsEmpty()) << w->windowTitle().toStdString();
  }
}

TEST_F(WindowTest, TheAboutBoxShowsItsNoteWholeInTheFormFont) {
  UseBoard(kTestBoard);
  Start();
  TAboutForm about(windows_.main.get());
  about.show();
  QCoreApplication::processEvents();
  const QPlainTextEdit& note = *about.Note();
  EXPECT_EQ(note.font().family(), FormFont().family());
  EXPECT_EQ(note.font().pixelSize(), FormFont().pixelSize());
  const QFontMetrics fm(note.font());
  const int room = note.viewport()->width() - 2 * static_cast<int>(note.document()->documentMargin());
  int lines = 0;
  for (QTextBlock b = note.document()->begin(); b.isValid(); b = b.next()) {
    EXPECT_LE(fm.horizontalAdvance(b.text()), room) << b.text().toStdString();
    ++lines;
  }
  EXPECT_EQ(lines, 5);
  EXPECT_TRUE(about.rect().contains(note.geometry().translated(note.parentWidget()->pos())));
  about.close();
}

TEST_F(WindowTest, TrayShowsTheCpuTemperatureInItsColourOnATransparentIcon) {
  UseBoard(kTestBoard);
  Start();
  TMainForm& m = *windows_.main;
  EXPECT_EQ(m.TrayIcon()->toolTip(), QString::fromUtf8("CPU: 75 °C / 167 °F\r\nSYS: 40 °C / 104 °F\r\n"
                                                       "AUX: 31 °C / 88 °F"));
  const QIcon& icon = m.TrayIconImage();
  ASSERT_FALSE(icon.isNull());
  EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
  EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
  const QImage image = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(image.size(), QSize(16, 16));
  int opaque = 0;
  int leftmost = 16;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const QColor c = image.pixelColor(x, y);
      ASSERT_TRUE(c.alpha() == 0 || c.alpha() == 255) << x << "," << y;
      if (c.alpha() == 0) continue;
      ++opaque;
      leftmost = std::min(leftmost, x);
      EXPECT_EQ(c.rgb(), QColor(0, 0, 255).rgb());  // the default TrayColor 0x00FF0000
    }
  }
  EXPECT_GT(opaque, 15);
  EXPECT_GE(leftmost, 2);  // the digits start at x 2

  // Another colour and the Fahrenheit number: redrawn by the next ShowTray.
  Param.TrayColor = 0x000000FF;
  Param.Fahrenheit = 1;
  m.ShowTray();
  const QImage red = m.TrayIconImage().pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
  bool sawRed = false;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) sawRed = sawRed || red.pixelColor(x, y) == QColor(255, 0, 0);
  }
  EXPECT_TRUE(sawRed);
}

TEST_F(WindowTest, TrayIconIsRedrawnOnlyWhenItsPictureChanges) {
  UseBoard(kTestBoard);
  Start();
  TMainForm& m = *windows_.main;
  // Every drawing is a new icon with a key of its own, in the form and in the tray.
  std::set<qint64> drawn;
  auto tick = [&](int times) {
    for (int i = 0; i < times; ++i) {
      m.Timer2Timer();
      m.Timer1Timer();
      drawn.insert(m.TrayIconImage().cacheKey());
      EXPECT_EQ(m.TrayIcon()->icon().cacheKey(), m.TrayIconImage().cacheKey());
    }
  };
  tick(5);
  EXPECT_EQ(drawn.size(), 1u) << "readings and settings unchanged";

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"colour", [] { Param.TrayColor = 0x000000FF; }},
      {"text", [] { Param.Fahrenheit = 1; }},
      {"text and colour back",
       [] {
         Param.Fahrenheit = 0;
         Param.TrayColor = 0x00FF0000;
       }},
  };
  for (const Change& change : changes) {
    const std::size_t before = drawn.size();
    change.apply();
    tick(4);
    EXPECT_EQ(drawn.size(), before + 1) << change.what << ": drawn once, then kept";
  }
}

TEST_F(WindowTest, MinimizeAndRestoreThroughTheTray) {
  TMainForm::SetTrayAvailableOverride(1);
  UseBoard(kTestBoard);
  Start();
  TMainForm& m = *windows_.main;
  m.SetTrayInputEnabled(true);
  m.Timer4Timer();  // the delayed restore
  EXPECT_TRUE(m.isVisible());
  EXPECT_FALSE(m.Timer(4)->isActive());
  EXPECT_EQ(m.DefaultItem()->text(), "Minimize");
  EXPECT_FALSE(HasTaskbarEntry(m));  // DisplayMode 0: reached through the tray only

  // A double-click on the icon runs the default item.
  emit m.TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_FALSE(m.isVisible());
  EXPECT_EQ(m.DefaultItem()->text(), "Restore");
  EXPECT_EQ(m.TrayIcon()->contextMenu(), static_cast<QMenu*>(m.PopupMenu()));

  // While the input is off (the about box is up) the icon does nothing.
  m.SetTrayInputEnabled(false);
  emit m.TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_FALSE(m.isVisible());
  EXPECT_EQ(m.TrayIcon()->contextMenu(), static_cast<QMenu*>(nullptr));
  m.SetTrayInputEnabled(true);
  emit m.TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(m.isVisible());
  EXPECT_EQ(m.DefaultItem()->text(), "Minimize");
}

TEST_F(WindowTest, WithoutANotificationAreaMinimizingKeepsATaskbarEntry) {
  TMainForm::SetTrayAvailableOverride(0);
  UseBoard(kTestBoard);
  Start();
  TMainForm& m = *windows_.main;
  m.N11Click();
  EXPECT_TRUE(HasTaskbarEntry(m));
  m.N21Click();
  EXPECT_TRUE(m.isMinimized());
  EXPECT_TRUE(HasTaskbarEntry(m));
  EXPECT_EQ(m.DefaultItem()->text(), "Restore");
}

class ShutdownTest : public MonitorTest {
 protected:
  // CpuFan follows the Sys temperature (40 °C) around 40: half speed on output 0.
  void DriveCpuFan() {
    UseBoard(kTestBoard);
    Start();
    FanControlRec& fc = Param.FanControl[0];
    fc.Source = kSourceSys;
    fc.Nominal = 40;
    fc.Enabled = 1;
    windows_.main->Timer2Timer();
    ASSERT_EQ(IsaRegister(0x5A), 128);
  }
};

TEST_F(ShutdownTest, ExitRestoresFansAndClosesTheBusMutexes) {
  DriveCpuFan();
  TMainForm& m = *windows_.main;
  EXPECT_TRUE(IsaMutex.IsOpen());
  Exit();
  EXPECT_EQ(IsaRegister(0x5A), 255);
  EXPECT_FALSE(IsaMutex.IsOpen());
  EXPECT_FALSE(SmbusMutex.IsOpen());
  EXPECT_EQ(m.TrayIcon(), nullptr);
  for (int t = 1; t <= 4; ++t) EXPECT_FALSE(m.Timer(t)->isActive());
}

TEST_F(ShutdownTest, SigtermRunsTheSameShutdown) {
  DriveCpuFan();
  TMainForm& m = *windows_.main;
  ASSERT_TRUE(WatchExitSignals(m));
  std::raise(SIGTERM);
  QElapsedTimer waited;
  waited.start();
  while (IsaMutex.IsOpen() && waited.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  EXPECT_FALSE(IsaMutex.IsOpen());
  EXPECT_EQ(IsaRegister(0x5A), 255);
  EXPECT_FALSE(m.Timer(2)->isActive());
}

// Another process keeps the ISA bus lock: Exit and the options' OK still leave
// the fan at full speed, written without the lock after the bounded wait.
TEST_F(ShutdownTest, ExitRestoresFansUnderABusLockHeldElsewhere) {
  DriveCpuFan();
  LockHolder holder(BusLockFile(kIsaMutexName));
  ASSERT_TRUE(holder.held());
  testing::internal::CaptureStderr();
  Exit();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(IsaRegister(0x5A), 255);
  EXPECT_NE(err.find("the ISA bus lock was not free"), std::string::npos) << err;
  EXPECT_FALSE(IsaMutex.IsOpen());
}

TEST_F(ShutdownTest, OptionsOkRestoresFansUnderABusLockHeldElsewhere) {
  DriveCpuFan();
  LockHolder holder(BusLockFile(kIsaMutexName));
  ASSERT_TRUE(holder.held());
  testing::internal::CaptureStderr();
  windows_.options->glSpeedButton1Click();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(IsaRegister(0x5A), 255);
  EXPECT_NE(err.find("the ISA bus lock was not free"), std::string::npos) << err;
}

}  // namespace
