// The monitor's entry: the command line, then the windows and the message loop.

#include <QApplication>

#include <cstdlib>

#include "corvane/app.h"
#include "corvane/mainform.h"
#include "emulator/board.h"
#include "settings/switches.h"

int main(int argc, char** argv) {
  const StartMode mode = ParseCommandLine(argc, argv);
  // The driver installation and removal modes come with their own work; they
  // never open a window.
  if (mode != StartMode::kNormal) return 0;

  QApplication app(argc, argv);
  emulator::InstallBackendsFromEnvironment();
  InitMonitorApplication(app);
  MonitorWindows windows = CreateMonitorWindows();
  windows.main->SetTrayInputEnabled(true);
  WatchExitSignals(*windows.main);
  // Asked by the run script on a machine without a display: a picture of the window.
  if (const char* shot = std::getenv("CORVANE_SCREENSHOT"); shot != nullptr && *shot != '\0') {
    ScheduleScreenshot(*windows.main, QString::fromLocal8Bit(shot), 2500);
  }
  return QApplication::exec();
}
