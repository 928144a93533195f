// SPDX-License-Identifier: Apache-2.0
// corvane-report: the monitor's start-up without a window, then update cycles,
// each printed as text, JSON, a CSV line or Prometheus metrics, or metrics served
// over HTTP.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "core/monitor_core.h"
#include "display/history.h"
#include "display/history_csv.h"
#include "display/labels.h"
#include "emulator/board.h"
#include "hardware/exit_signals.h"
#include "hardware/fancontrol.h"
#include "hardware/readout.h"
#include "hardware/update.h"
#include "platform/program_args.h"
#include "report/exporter.h"
#include "report/findings.h"
#include "report/report_args.h"
#include "report/report_output.h"
#include "report/report_values.h"
#include "settings/param.h"
#include "smart/smart_access.h"

namespace {

// Text unless another output was asked for.
bool PrintsText(const ReportOptions& options) {
  return !options.json && !options.csv && !options.Exporting();
}

void PrintCycle(const ReportOptions& options, const std::vector<std::size_t>& csvColumns) {
  if (options.csv) {
    const HistorySample sample =
        TakeHistorySample(DiskReadingsOf(DiskList, StaleDiskPositions()), StaleChips());
    std::cout << HistoryCsvLine(HistoryClockMs(), csvColumns, sample);
  } else if (options.json) {
    std::cout << ReportJson().dump() << "\n";
  } else if (PrintsText(options)) {
    std::cout << ReportText();
  }
  std::cout.flush();
}

}  // namespace

int main(int argc, char** argv) {
  ReportOptions options;
  std::string error;
  if (!ParseReportArgs(argc, argv, options, error)) return platform::RefuseArgument("corvane-report", error);
  if (options.help) {
    std::cout << ReportUsage();
    return 0;
  }
  if (options.version) {
    std::cout << platform::VersionText("corvane-report");
    return 0;
  }

  emulator::InstallBackendsFromEnvironment();
  InstallExitSignalHandlers();
  if (options.Exporting()) SetFanControlActive(false);
  const MonitorStart started = StartMonitor();
  if (started.chips == 0) {
    std::cerr << "corvane-report: " << NoChipFinding(started.ports, DiskCountShown(), ::geteuid() == 0)
              << "\n";
    // Nothing reachable at all is an error, unless exporting: an exporter keeps
    // serving what it has (its gauge corvane_found says how much), as
    // node_exporter does.
    if (!started.ports && DiskCountShown() == 0 && !options.Exporting()) {
      StopMonitor();
      return 1;
    }
  }

  const double interval = options.interval ? *options.interval : std::max(0, Param.SensorInterval);
  if (options.serve) {
    const int code = ServeMetrics(options, interval);
    StopMonitor();
    return code;
  }
  const auto pauseMs = static_cast<unsigned>(std::lround(std::min(interval, kMaxReportInterval) * 1000));
  MetricsCycles metrics;
  bool written = true;
  // The CSV columns are the rows the monitor would show after this start-up.
  const std::vector<std::size_t> csvColumns = ShownSeries(DiskReadingsOf(DiskList, 0).count);
  if (options.csv) std::cout << HistoryCsvHeader(csvColumns);
  for (unsigned cycle = 0; cycle < options.cycles; ++cycle) {
    if (cycle > 0) {
      if (PrintsText(options)) std::cout << "\n";
      if (WaitForExitSignal(pauseMs)) ExitOnSignal(RestoreFans);
    }
    // The first cycle shows the scan's temperatures; later ones renew them.
    metrics.Run(cycle > 0);
    PrintCycle(options, csvColumns);
    if (options.prometheusFile && !metrics.WriteFile(*options.prometheusFile)) written = false;
    if (options.prometheus && cycle + 1 == options.cycles) std::cout << metrics.Exposition() << std::flush;
    if (ExitSignalPending() != 0) ExitOnSignal(RestoreFans);
  }

  StopMonitor();
  return written ? 0 : 1;
}
