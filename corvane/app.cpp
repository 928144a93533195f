// SPDX-License-Identifier: Apache-2.0
#include "corvane/app.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "corvane/alarmform.h"
#include "corvane/historyform.h"
#include "corvane/mainform.h"
#include "corvane/message_box_qt.h"
#include "corvane/svcform.h"
#include "display/history.h"
#include "display/labels.h"
#include "hardware/exit_signals.h"
#include "hardware/fan_owner.h"
#include "options/optionsform.h"
#include "platform/system.h"
#include "settings/param.h"
#include "smart/tnform.h"

MonitorWindows::MonitorWindows() = default;
MonitorWindows::MonitorWindows(MonitorWindows&&) noexcept = default;
MonitorWindows& MonitorWindows::operator=(MonitorWindows&&) noexcept = default;
MonitorWindows::~MonitorWindows() = default;

void InitMonitorApplication(QApplication& app) {
  QApplication::setApplicationName("Corvane");
  // One style for every form, whatever the desktop's theme: the forms are laid
  // out for its group boxes, check boxes and lists.
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  app.setQuitOnLastWindowClosed(false);
  // Message boxes and the service notice as windows.
  InstallMessageBoxWindow();
  InstallServiceNoticeWindow();
  // Another program drives the fans: said once, in a window that waits for
  // nobody (the update cycle that found it goes on).
  SetFanElsewhereNotice([] {
    auto* box = new QMessageBox(QMessageBox::Information, "Corvane",
                                QString::fromLatin1(kFanControlElsewhereText.data(),
                                                    static_cast<qsizetype>(kFanControlElsewhereText.size())));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
  });
  platform::SetScreenSizeProvider([] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return platform::kDefaultScreen;
    const QSize size = screen->geometry().size();
    return platform::ScreenSize{size.width(), size.height()};
  });
  const QString point = QLocale().decimalPoint();
  DecimalSeparator =
      (point.size() == 1 && point[0].unicode() < 0x80) ? static_cast<char>(point[0].unicode()) : '.';
}

MonitorWindows CreateMonitorWindows() {
  MonitorWindows w;
  w.main = std::make_unique<TMainForm>();
  w.alarm = std::make_unique<TAlarmForm>();
  w.options = std::make_unique<TOptionsForm>(*w.main);
  w.svc = std::make_unique<TSvcForm>();
  return w;
}

bool WatchExitSignals(TMainForm& main) {
  if (!InstallExitSignalHandlers()) return false;
  auto* notifier = new QSocketNotifier(ExitSignalFd(), QSocketNotifier::Read, &main);
  QObject::connect(notifier, &QSocketNotifier::activated, &main, [&main, notifier] {
    notifier->setEnabled(false);
    main.close();
  });
  return true;
}

void ScheduleScreenshot(TMainForm& main, const QString& path, int delayMs) {
  QTimer::singleShot(delayMs, &main, [&main, path] {
    if (!main.grab().save(path, "PNG")) {
      std::fprintf(stderr, "corvane: cannot save the screenshot to %s\n", path.toLocal8Bit().constData());
    }
  });
}

void ScheduleHistoryScreenshot(TMainForm& main, const QString& path, int delayMs, int minutes) {
  QTimer::singleShot(delayMs, &main, [&main, path, minutes] {
    const std::int64_t step = TimerPeriodMs(Param.SensorInterval);
    const std::int64_t ticks = minutes * std::int64_t{60'000} / step;
    auto clock = std::make_shared<std::int64_t>(HistoryClockMs() - ticks * step);
    MonitorHistory().Clear();
    SetHistoryClock([clock] { return *clock; });
    // The disk timer's ticks fall among them as they would.
    const std::int64_t diskStep = TimerPeriodMs(Param.DiskInterval);
    const bool disks = main.Timer(3) != nullptr && main.Timer(3)->isActive();
    for (std::int64_t i = 1; i <= ticks; ++i) {
      *clock += step;
      if (disks && (i * step) / diskStep != ((i - 1) * step) / diskStep) main.Timer3Timer();
      main.Timer2Timer();
    }
    SetHistoryClock(nullptr);
    main.OpenHistory(kSlotCpu);
    for (std::size_t slot = kSlotSys; slot < kFirstVoltSlot; ++slot) HistoryForm->AddSeries(slot);
    QTimer::singleShot(500, HistoryForm, [path] {
      if (!HistoryForm->grab().save(path, "PNG")) {
        std::fprintf(stderr, "corvane: cannot save the screenshot to %s\n", path.toLocal8Bit().constData());
      }
    });
  });
}

namespace {

void SavePicture(const QPixmap& picture, const QString& path) {
  if (!picture.save(path, "PNG")) {
    std::fprintf(stderr, "corvane: cannot save the screenshot to %s\n", path.toLocal8Bit().constData());
  }
}

}  // namespace

void ScheduleOptionsScreenshot(TMainForm& main, const QString& path, int delayMs) {
  QTimer::singleShot(delayMs, &main, [&main, path] {
    main.Settings1Click();
    QTimer::singleShot(500, &main, [path] {
      if (OptionsForm != nullptr) SavePicture(OptionsForm->grab(), path);
    });
  });
}

void ScheduleTrayScreenshot(TMainForm& main, const QString& path, int delayMs) {
  QTimer::singleShot(delayMs, &main, [&main, path] {
    const QIcon icon = main.TrayIconImage().isNull() ? main.TrayIcon()->icon() : main.TrayIconImage();
    const qreal ratio = main.devicePixelRatioF();
    const QList<int> sides = {16, 22, 24, 32, 48};
    constexpr int kGap = 8;
    int width = kGap;
    for (int side : sides) width += side + kGap;
    const int height = 2 * (48 + 2 * kGap);
    QPixmap strip(QSize(width, height) * ratio);
    strip.setDevicePixelRatio(ratio);
    QPainter p(&strip);
    p.fillRect(QRect(0, 0, width, height / 2), QColor(40, 40, 40));
    p.fillRect(QRect(0, height / 2, width, height / 2), QColor(230, 230, 230));
    for (int row = 0; row < 2; ++row) {
      int x = kGap;
      for (int side : sides) {
        icon.paint(&p, QRect(x, row * (height / 2) + kGap + (48 - side) / 2, side, side));
        x += side + kGap;
      }
    }
    p.end();
    SavePicture(strip, path);
  });
}
