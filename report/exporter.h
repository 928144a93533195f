// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <string>

#include "report/prometheus.h"
#include "report/report_args.h"

// The metrics side of corvane-report: update cycles timed and counted, and
// their scrape handed to stdout, a file or the HTTP server.
class MetricsCycles {
 public:
  // One update cycle: the disks' temperatures renewed first when asked, then
  // the chips read and corrected.
  void Run(bool refreshDisks);
  // The scrape of the last cycle.
  std::string Exposition() const { return PrometheusExposition(stats_); }
  // Replaces the file with the scrape; a failure is counted, said on stderr,
  // and the next cycle tries again.
  bool WriteFile(const std::string& path);

 private:
  ExporterStats stats_;
};

// --serve: cycles on their own timer (the interval, at least 0.1 s; the disks
// on the disk interval of settings.dat) and /metrics answered from the last
// one, until SIGTERM or SIGINT. Tells on stdout where it listens. The exit code.
int ServeMetrics(const ReportOptions& options, double intervalSeconds);

// When the cycle after one that was due at `due` and began at `began` is due:
// one interval after `due`, so a slow cycle does not shift the ones after it;
// but never before one interval after `began`: cycles missed while the process
// was stopped or the machine slept are not made up, one cycle runs on waking.
std::chrono::steady_clock::time_point NextCycleDue(std::chrono::steady_clock::time_point due,
                                                   std::chrono::steady_clock::time_point began,
                                                   std::chrono::steady_clock::duration interval);
