// The monitor's entry: the command line, then the windows and the message loop.

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "corvane/app.h"
#include "corvane/connection_switch.h"
#include "corvane/driver_install.h"
#include "corvane/mainform.h"
#include "corvane/session_instance.h"
#include "emulator/board.h"
#include "hardware/exit_signals.h"
#include "settings/switches.h"

int main(int argc, char** argv) {
  const StartMode mode = ParseCommandLine(argc, argv);
  // The maintenance runs end before the application object exists: they never
  // open a window, also not when they fail.
  if (mode != StartMode::kNormal) {
    emulator::InstallBackendsFromEnvironment();
    return mode == StartMode::kInstall ? InstallPortDriver() : UninstallPortDriver();
  }

  // From the start: a signal that comes while the start-up runs (fan control
  // may already have slowed a fan) is held until the window watches for it.
  InstallExitSignalHandlers();
  // On X11 the toolkit hands a repaint to the server through shared memory and
  // must then wait for the server (a round trip, waking both of its threads)
  // before it paints that area again; the monitor repaints a few small rows
  // every few seconds, which the socket carries for less. The toolkit reads the
  // switch when it connects, in the application object's constructor; the
  // programs the monitor starts do not inherit it.
  std::optional<ConnectionSwitch> noSharedImages(std::in_place, "QT_XCB_NO_MITSHM", "1");
  // On a Wayland session, through its X server where it has one (unless the
  // user chose a platform), so that every window keeps its place and layer.
  std::optional<ConnectionSwitch> throughX;
  if (ConnectThroughXWayland(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"),
                             std::getenv("DISPLAY"))) {
    throughX.emplace("QT_QPA_PLATFORM", "xcb");
  }
  QApplication app(argc, argv);
  throughX.reset();
  noSharedImages.reset();
  // One monitor per session: a second start shows the first one's window.
  SessionInstance session;
  const QString sessionFolder = SessionInstance::DefaultFolder();
  switch (session.ClaimSession(sessionFolder)) {
    case SessionInstance::Claim::kFirst:
      break;
    case SessionInstance::Claim::kAskedOther:
      std::fprintf(stderr, "corvane: already running in this session; its window is brought to the front\n");
      return 0;
    case SessionInstance::Claim::kOtherSilent:
      std::fprintf(stderr, "corvane: another monitor runs in this session but does not answer\n");
      return 1;
    case SessionInstance::Claim::kNoFolder:
      std::fprintf(stderr,
                   "corvane: %s is not a private folder of this user; not checked for another monitor\n",
                   sessionFolder.toLocal8Bit().constData());
      break;
  }
  emulator::InstallBackendsFromEnvironment();
  InitMonitorApplication(app);
  MonitorWindows windows = CreateMonitorWindows();
  windows.main->SetTrayInputEnabled(true);
  WatchExitSignals(*windows.main);
  session.SetShowRequestHandler([&windows] { windows.main->N11Click(); });
  // Asked by the run script on a machine without a display: a picture of the window.
  if (const char* shot = std::getenv("CORVANE_SCREENSHOT"); shot != nullptr && *shot != '\0') {
    ScheduleScreenshot(*windows.main, QString::fromLocal8Bit(shot), 2500);
  }
  // And one of the graph window, with ten minutes of readings replayed.
  if (const char* shot = std::getenv("CORVANE_SCREENSHOT_HISTORY"); shot != nullptr && *shot != '\0') {
    ScheduleHistoryScreenshot(*windows.main, QString::fromLocal8Bit(shot), 3000, 10);
  }
  // And one of the options dialog and one of the tray icon at the panels' sizes.
  if (const char* shot = std::getenv("CORVANE_SCREENSHOT_OPTIONS"); shot != nullptr && *shot != '\0') {
    ScheduleOptionsScreenshot(*windows.main, QString::fromLocal8Bit(shot), 2000);
  }
  if (const char* shot = std::getenv("CORVANE_SCREENSHOT_TRAY"); shot != nullptr && *shot != '\0') {
    ScheduleTrayScreenshot(*windows.main, QString::fromLocal8Bit(shot), 2000);
  }
  return QApplication::exec();
}
