// SPDX-License-Identifier: Apache-2.0
// The running main window: position tracking, tray picture and input,
// minimize and restore, and the shutdown that puts the fans back to full speed.

#include <gmock/gmock.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <set>

#include "corvane/about.h"
#include "corvane/alarmform.h"
#include "corvane/mainform.h"
#include "corvane/popupmenu.h"
#include "corvane/svcform.h"
#include "corvane/trayicon.h"
#include "corvane/valuelabel.h"
#include "hardware/fancontrol.h"
#include "hardware/portio.h"
#include "look/desktop.h"
#include "look/form_look.h"
#include "look/skinframe.h"
#include "options/optionsform.h"
#include "settings/param.h"
#include "settings/settingsfile.h"
#include "settings/switches.h"
#include "tests/corvane/monitor_fixture.h"
#include "tests/support/layout_check.h"
#include "tests/support/lock_holder.h"
#include "tests/support/stepping_clock.h"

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

TEST(KeepInsideTest, AWindowIsMovedIntoTheAreaAsFarAsItFits) {
  const QRect area(0, 0, 1024, 740);  // a panel takes the screen's foot
  struct Case {
    QRect window;
    QPoint expected;
  };
  const Case cases[] = {
      {{100, 100, 170, 394}, {100, 100}},  // inside: unchanged
      {{814, 268, 170, 570}, {814, 170}},  // runs under the panel: lifted
      {{1000, -20, 170, 100}, {854, 0}},   // off the right and the top
      {{-50, 300, 170, 100}, {0, 300}},    // off the left
      {{200, 500, 170, 900}, {200, 0}},    // taller than the area: its top shows
  };
  for (const Case& c : cases) EXPECT_EQ(KeepInside(area, c.window), c.expected) << c.window.y();
}

TEST_F(WindowTest, TheWindowIsShownInsideTheScreenWhileTheStoredPlaceIsKept) {
  TestMode = true;  // every row and two disks: a tall window
  UseBoard(kTestBoard);
  Start();
  TMainForm& m = *windows_.main;
  const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
  Param.WindowTop = free.bottom() - 100;
  Param.WindowLeft = free.right() - 50;
  m.ArrangeSensors();
  EXPECT_TRUE(free.contains(m.geometry())) << m.y() << " " << m.height();
  m.Timer1Timer();
  EXPECT_EQ(Param.WindowTop, free.bottom() - 100) << "the stored place stays";
  EXPECT_FALSE(FileExists(SettingsFile()));
  // A move by the user is stored as it is.
  m.move(m.x() - 10, m.y());
  m.Timer1Timer();
  EXPECT_EQ(Param.WindowLeft, m.x());
  EXPECT_TRUE(FileExists(SettingsFile()));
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
  // The drawn title bar names the window as the desktop does.
  ASSERT_NE(about.findChild<TitleBar*>(), nullptr);
  EXPECT_EQ(about.findChild<TitleBar*>()->Caption(), "About Corvane");
  EXPECT_EQ(about.windowTitle(), "About Corvane");
  about.close();
}

// Every caption shown whole with room before its value, in the window's
// font, and the values still whole in bold (as an alarm draws them).
TEST_F(WindowTest, EveryRowsCaptionHasRoomBeforeItsValue) {
  TestMode = true;  // every row, and two disks
  FanControlMode = true;
  UseBoard(kTestBoard);
  Start();
  Param.FanControl[0].Enabled = 1;  // a fan row with its power line
  TMainForm& m = *windows_.main;
  m.ArrangeSensors();
  m.UpdateSensorLabels();
  int rows = 0;
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    const ValueLabel* value = m.ValueLabelOf(slot);
    if (!value->isVisibleTo(&m)) continue;
    ++rows;
    const QLabel* name = m.NameLabelOf(slot);
    SCOPED_TRACE(name->text().toStdString());
    const int caption = name->fontMetrics().horizontalAdvance(name->text());
    EXPECT_GE(name->width(), caption);
    EXPECT_GE(value->x() - (name->x() + caption), 3);
    QFont bold = value->font();
    bold.setBold(true);
    for (const QString& line : value->text().split('\n'))
      EXPECT_LE(QFontMetrics(bold).horizontalAdvance(line), value->width()) << line.toStdString();
  }
  EXPECT_EQ(rows, 21);  // every sensor slot and two disks
}

// The pixels of an icon's image by kind: transparent, the colour, the outline.
struct TrayPixels {
  int clear = 0, digit = 0, outline = 0, other = 0;
  int leftmostDigit = 1 << 20;
  bool digitNextToOutline = false;
};

TrayPixels CountTrayPixels(const QImage& source, const QColor& color) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const QColor outline = TrayOutlineColor(color);
  TrayPixels n;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() == 0) {
        ++n.clear;
      } else if (c == color) {
        ++n.digit;
        n.leftmostDigit = std::min(n.leftmostDigit, x);
        if (x > 0 && image.pixelColor(x - 1, y) == outline) n.digitNextToOutline = true;
      } else if (c == outline) {
        ++n.outline;
      } else {
        ++n.other;
      }
    }
  }
  return n;
}

TEST_F(WindowTest, TrayShowsTheCpuTemperatureInItsColourOnATransparentIcon) {
  UseBoard(kTestBoard);
  Start();
  TMainForm& m = *windows_.main;
  EXPECT_EQ(m.TrayIcon()->toolTip(), QString::fromUtf8("CPU: 75 °C / 167 °F\r\nSYS: 40 °C / 104 °F\r\n"
                                                       "AUX: 31 °C / 88 °F"));
  const QIcon& icon = m.TrayIconImage();
  ASSERT_FALSE(icon.isNull());
  // The default TrayColor 0x00FF0000: pure blue digits, outlined in white.
  const QColor blue(0, 0, 255);
  EXPECT_EQ(TrayOutlineColor(blue), QColor(255, 255, 255));
  const TrayPixels small = CountTrayPixels(icon.pixmap(QSize(16, 16)).toImage(), blue);
  EXPECT_EQ(small.other, 0) << "every pixel fully the colour, the outline or clear";
  EXPECT_GT(small.digit, 15);
  EXPECT_GT(small.outline, small.digit / 2);
  EXPECT_TRUE(small.digitNextToOutline);
  EXPECT_GE(small.leftmostDigit, 2);  // the digits start at x 2

  // Another colour and the Fahrenheit number: redrawn by the next ShowTray.
  Param.TrayColor = 0x000000FF;
  Param.Fahrenheit = 1;
  m.ShowTray();
  const TrayPixels red =
      CountTrayPixels(m.TrayIconImage().pixmap(QSize(16, 16)).toImage(), QColor(255, 0, 0));
  EXPECT_GT(red.digit, 15);
}

TEST_F(WindowTest, TrayIconIsDrawnAtEachSizeThePanelAsksForInItsFullColour) {
  // Yellow, which the eye sees against black; drawn, not scaled, at each size.
  const QColor yellow(255, 255, 0);
  EXPECT_EQ(TrayOutlineColor(yellow), QColor(0, 0, 0));
  const QIcon icon = MakeTrayIcon("45", 8, 2, 2, yellow);
  EXPECT_THAT(icon.availableSizes(), ::testing::IsSupersetOf({QSize(16, 16), QSize(22, 22), QSize(24, 24),
                                                              QSize(32, 32), QSize(48, 48)}));
  struct Case {
    int side;
    qreal ratio;
  };
  int lastDigits = 0;
  for (const Case& c :
       {Case{16, 1}, Case{22, 1}, Case{24, 1}, Case{32, 1}, Case{48, 1}, Case{22, 2}, Case{16, 1.5}}) {
    const QPixmap pm = icon.pixmap(QSize(c.side, c.side), c.ratio);
    const int pixels = static_cast<int>(std::lround(c.side * c.ratio));
    EXPECT_EQ(pm.size(), QSize(pixels, pixels)) << c.side << "@" << c.ratio;
    EXPECT_DOUBLE_EQ(pm.devicePixelRatio(), c.ratio);
    const TrayPixels n = CountTrayPixels(pm.toImage(), yellow);
    EXPECT_GT(n.digit, pixels) << c.side << "@" << c.ratio << ": digits in the full colour";
    EXPECT_GT(n.outline, pixels) << c.side << "@" << c.ratio;
    // Up to 31 pixels every pixel is the colour, the outline or clear.
    if (pixels < 32) {
      EXPECT_EQ(n.other, 0) << c.side << "@" << c.ratio << ": crisp";
      EXPECT_TRUE(n.digitNextToOutline) << c.side << "@" << c.ratio;
    }
    if (pixels < 32 && c.ratio == 1) {
      EXPECT_GT(n.digit, lastDigits) << c.side << ": larger digits at a larger size";
      lastDigits = n.digit;
    }
  }
  // The panel paints the icon into its own window at its size.
  QImage canvas(44, 44, QImage::Format_ARGB32);
  canvas.setDevicePixelRatio(2);
  canvas.fill(Qt::transparent);
  {
    QPainter p(&canvas);
    icon.paint(&p, QRect(0, 0, 22, 22));
  }
  const TrayPixels painted = CountTrayPixels(canvas, yellow);
  const TrayPixels drawn = CountTrayPixels(icon.pixmap(QSize(22, 22), 2).toImage(), yellow);
  EXPECT_EQ(painted.digit, drawn.digit);
}

// The crisp sizes stamp the outline from one drawing of the text: the pixels
// must be those of the text drawn at each place around the digits, also where
// the digits run into the icon's edges.
TEST_F(WindowTest, TrayStampedOutlineHasThePixelsOfTheTextDrawnAtEachPlace) {
  struct Case {
    const char* text;
    int pointSize, x, y;
    QColor color;
  };
  const Case cases[] = {
      {"45", 8, 2, 2, QColor(0, 0, 255)},
      {"188", 8, 0, 0, QColor(255, 255, 0)},  // three digits reach the right edge
      {"7", 11, -2, 6, QColor(40, 40, 40)},   // beyond the left and the bottom edge
  };
  for (const Case& c : cases) {
    for (int pixels : {16, 22, 24, 31}) {
      const QImage stamped = RenderTrayDigits(c.text, c.pointSize, c.x, c.y, c.color, pixels);
      // The reference: the text drawn at each of the ring's places, then on top.
      QImage drawn(pixels, pixels, QImage::Format_ARGB32);
      drawn.fill(Qt::transparent);
      const double scale = pixels / 16.0;
      QFont font("Arial");
      font.setFamilies({"Arial", "Liberation Sans"});
      font.setPixelSize(std::max(1, static_cast<int>(std::lround(c.pointSize * 96.0 / 72.0 * scale))));
      font.setHintingPreference(QFont::PreferFullHinting);
      font.setStyleStrategy(pixels < 32 ? QFont::NoAntialias : QFont::PreferAntialias);
      const QPoint origin(static_cast<int>(std::lround(c.x * scale)),
                          static_cast<int>(std::lround(c.y * scale)) + QFontMetrics(font).ascent());
      const int ring = std::max(1, static_cast<int>(std::lround(scale)));
      {
        QPainter p(&drawn);
        p.setFont(font);
        p.setPen(TrayOutlineColor(c.color));
        for (int dy = -ring; dy <= ring; ++dy) {
          for (int dx = -ring; dx <= ring; ++dx) {
            if (dx != 0 || dy != 0) p.drawText(origin + QPoint(dx, dy), c.text);
          }
        }
        p.setPen(c.color);
        p.drawText(origin, c.text);
      }
      // Compared premultiplied: the colour of a nearly clear pixel means nothing.
      const QImage a = stamped.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      const QImage b = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      int worst = 0;
      for (int py = 0; py < pixels; ++py) {
        for (int px = 0; px < pixels; ++px) {
          const QRgb u = a.pixel(px, py);
          const QRgb v = b.pixel(px, py);
          worst = std::max({worst, std::abs(qAlpha(u) - qAlpha(v)), std::abs(qRed(u) - qRed(v)),
                            std::abs(qGreen(u) - qGreen(v)), std::abs(qBlue(u) - qBlue(v))});
        }
      }
      EXPECT_EQ(worst, 0) << c.text << " at " << pixels;
    }
  }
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

  const qint64 first = m.TrayIconImage().cacheKey();
  const std::uint32_t firstColour = Param.TrayColor;

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"colour", [] { Param.TrayColor = 0x000000FF; }},
      {"text", [] { Param.Fahrenheit = 1; }},
  };
  for (const Change& change : changes) {
    const std::size_t before = drawn.size();
    change.apply();
    tick(4);
    EXPECT_EQ(drawn.size(), before + 1) << change.what << ": drawn once, then kept";
  }

  // A picture shown a moment ago comes back as it was drawn.
  Param.Fahrenheit = 0;
  Param.TrayColor = firstColour;
  tick(2);
  EXPECT_EQ(m.TrayIconImage().cacheKey(), first) << "text and colour back";

  // Only the last few are kept: after a run of other colours it is drawn anew.
  for (std::uint32_t c = 1; c <= 12; ++c) {
    Param.TrayColor = c;
    tick(1);
  }
  const std::size_t before = drawn.size();
  Param.TrayColor = firstColour;
  tick(2);
  EXPECT_NE(m.TrayIconImage().cacheKey(), first);
  EXPECT_EQ(drawn.size(), before + 1);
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

// The X11 tray reports a double-click as a Trigger (its first press) and then
// a DoubleClick: the window changes once. "_" in the title bar leaves the
// window as the menu's "Minimize" does, so the next double-click restores it.
TEST_F(WindowTest, TitleBarMinimizeThenOneDoubleClickOnTheX11TrayRestores) {
  TMainForm::SetTrayAvailableOverride(1);
  UseBoard(kTestBoard);
  Start();
  TMainForm& m = *windows_.main;
  m.SetTrayInputEnabled(true);
  m.Timer4Timer();
  ASSERT_TRUE(m.isVisible());
  TitleBar* title = m.findChild<TitleBar*>();
  ASSERT_NE(title, nullptr);
  emit title->minimizeClicked();
  EXPECT_FALSE(m.isVisible());
  EXPECT_EQ(m.DefaultItem()->text(), "Restore");
  EXPECT_FALSE(HasTaskbarEntry(m));
  for (const bool shownAfter : {true, false}) {
    emit m.TrayIcon()->activated(QSystemTrayIcon::Trigger);
    emit m.TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(m.isVisible(), shownAfter);
  }
}

// Minimized to a tray that goes away (the panel quits): the window waits on
// the taskbar, minimized; shown, it gets its taskbar entry too.
TEST_F(WindowTest, WhenTheTrayGoesAwayTheWindowGetsItsTaskbarEntryBack) {
  TMainForm::SetTrayAvailableOverride(1);
  UseBoard(kTestBoard);
  Start();
  TMainForm& m = *windows_.main;
  m.SetTrayInputEnabled(true);
  m.Timer4Timer();
  struct Case {
    const char* what;
    bool minimized;
  };
  for (const Case c : {Case{"minimized to the tray", true}, Case{"shown", false}}) {
    SCOPED_TRACE(c.what);
    TMainForm::SetTrayAvailableOverride(1);
    m.Timer1Timer();  // the tray is there
    if (c.minimized) {
      m.N21Click();
    } else {
      m.N11Click();
    }
    ASSERT_FALSE(HasTaskbarEntry(m));
    TMainForm::SetTrayAvailableOverride(0);
    m.Timer1Timer();  // the tray has gone
    EXPECT_TRUE(HasTaskbarEntry(m));
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(m.isMinimized(), c.minimized);
  }
  // From the taskbar the menu's default brings it back.
  m.N21Click();
  EXPECT_TRUE(m.isMinimized());
  m.DefaultItem()->trigger();
  EXPECT_FALSE(m.isMinimized());
  EXPECT_TRUE(m.isVisible());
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
// the fan at full speed, written without the lock after the bounded wait (on a
// clock that moves on at each reading, so the wait passes at once).
TEST_F(ShutdownTest, ExitRestoresFansUnderABusLockHeldElsewhere) {
  DriveCpuFan();
  SetFanRestoreClock(&SteppingClock::Now);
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
  SetFanRestoreClock(&SteppingClock::Now);
  LockHolder holder(BusLockFile(kIsaMutexName));
  ASSERT_TRUE(holder.held());
  testing::internal::CaptureStderr();
  windows_.options->glSpeedButton1Click();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(IsaRegister(0x5A), 255);
  EXPECT_NE(err.find("the ISA bus lock was not free"), std::string::npos) << err;
}

}  // namespace
