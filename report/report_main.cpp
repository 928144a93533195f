// corvane-report: the monitor's start-up without a window, then update cycles,
// each printed as text or JSON.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "core/monitor_core.h"
#include "emulator/board.h"
#include "hardware/exit_signals.h"
#include "hardware/update.h"
#include "report/report_args.h"
#include "report/report_output.h"
#include "settings/param.h"
#include "smart/smart_access.h"

namespace {

void PrintCycle(const ReportOptions& options) {
  if (options.json) {
    std::cout << ReportJson().dump() << "\n";
  } else {
    std::cout << ReportText();
  }
  std::cout.flush();
}

}  // namespace

int main(int argc, char** argv) {
  ReportOptions options;
  std::string error;
  if (!ParseReportArgs(argc, argv, options, error)) {
    std::cerr << "corvane-report: " << error << "\n" << ReportUsage();
    return 2;
  }
  if (options.help) {
    std::cout << ReportUsage();
    return 0;
  }

  emulator::InstallBackendsFromEnvironment();
  InstallExitSignalHandlers();
  if (!StartMonitor().ports) {
    std::cerr << "corvane-report: no access to the hardware ports (run as root, or set CORVANE_BOARD to an "
                 "emulated board file)\n";
    StopMonitor();
    return 1;
  }

  const double interval = options.interval ? *options.interval : std::max(0, Param.SensorInterval);
  const auto pauseMs = static_cast<unsigned>(std::lround(std::min(interval, kMaxReportInterval) * 1000));
  for (unsigned cycle = 0; cycle < options.cycles; ++cycle) {
    if (cycle > 0) {
      if (!options.json) std::cout << "\n";
      if (WaitForExitSignal(pauseMs)) ExitOnSignal();
    }
    // The first cycle shows the scan's temperatures; later ones renew them.
    if (cycle > 0 && DiskList.DiskCount > 0) RefreshDisks();
    UpdateCycle();
    PrintCycle(options);
    if (ExitSignalPending() != 0) ExitOnSignal();
  }

  StopMonitor();
  return 0;
}
