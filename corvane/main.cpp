// SPDX-License-Identifier: Apache-2.0
// The monitor's entry: the command line, then the windows and the message loop.

#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "corvane/app.h"
#include "corvane/connection_switch.h"
#include "corvane/driver_install.h"
#include "corvane/mainform.h"
#include "corvane/session_instance.h"
#include "emulator/board.h"
#include "hardware/exit_signals.h"
#include "platform/error_text.h"
#include "platform/last_error.h"
#include "platform/program_args.h"
#include "settings/switches.h"

namespace {

constexpr const char* kUsage =
    "Usage: corvane [test | fancontrol | debug]\n"
    "       corvane install | uninstall\n"
    "       corvane --help | --version\n"
    "\n"
    "Shows the motherboard's temperatures, voltages and fan speeds and the disks'\n"
    "temperatures in a small window and in the tray. Only the first argument counts.\n"
    "\n"
    "  test        bind every reading to the first chip and show two disks\n"
    "  fancontrol  let the options dialog edit the fan-control rules\n"
    "  debug       write the start-up trace debug.txt\n"
    "  install     (root) register the port driver and make the bus locks' folder, then exit\n"
    "  uninstall   (root) remove the SMART service and the port driver, then exit\n"
    "  --help      this text\n"
    "  --version   the version and the licence\n"
    "\n"
    "Exit status of install and uninstall: 0 done, 1 the service manager cannot be\n"
    "opened (not root), 5 the SMART driver cannot be opened.\n";

// A maintenance run that failed says why: the exit code alone tells a person nothing.
int TellMaintenanceResult(StartMode mode, int code) {
  const std::string why = platform::ErrorText(platform::GetLastError());
  const char* run = mode == StartMode::kInstall ? "install" : "uninstall";
  if (code == kExitNoServiceManager) {
    std::fprintf(stderr, "%s: %s: cannot open the service manager: %s%s\n", program_invocation_short_name,
                 run, why.c_str(),
                 platform::GetLastError() == platform::kErrorAccessDenied ? "; run it as root" : "");
  } else if (code == kExitNoSmartDevice) {
    std::fprintf(stderr, "%s: %s: the SMART driver cannot be opened: %s\n", program_invocation_short_name,
                 run, why.c_str());
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // Asked before anything else, and answered without a display.
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs(platform::VersionText("corvane").c_str(), stdout);
    return 0;
  }
  const StartMode mode = ParseCommandLine(argc, argv);
  // The maintenance runs end before the application object exists: they never
  // open a window, also not when they fail.
  if (mode != StartMode::kNormal) {
    emulator::InstallBackendsFromEnvironment();
    return TellMaintenanceResult(mode,
                                 mode == StartMode::kInstall ? InstallPortDriver() : UninstallPortDriver());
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
