#include "corvane/app.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>

#include "corvane/alarmform.h"
#include "corvane/mainform.h"
#include "corvane/message_box_qt.h"
#include "corvane/svcform.h"
#include "options/optionsform.h"
#include "display/labels.h"
#include "hardware/exit_signals.h"
#include "platform/system.h"
#include "smart/tnform.h"

MonitorWindows::MonitorWindows() = default;
MonitorWindows::MonitorWindows(MonitorWindows&&) noexcept = default;
MonitorWindows& MonitorWindows::operator=(MonitorWindows&&) noexcept = default;
MonitorWindows::~MonitorWindows() = default;

void InitMonitorApplication(QApplication& app) {
  QApplication::setApplicationName("Corvane");
  app.setQuitOnLastWindowClosed(false);
  // Message boxes and the service notice as windows.
  InstallMessageBoxWindow();
  InstallServiceNoticeWindow();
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
