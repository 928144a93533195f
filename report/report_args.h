#pragma once

#include <optional>
#include <string>

// The command line of corvane-report.
struct ReportOptions {
  bool json = false;
  bool help = false;
  unsigned cycles = 1;
  // Seconds between cycles; unset: the monitor's SensorInterval.
  std::optional<double> interval;
};

inline constexpr unsigned kMaxReportCycles = 1000000;
inline constexpr double kMaxReportInterval = 86400;

// The usage text, ending in a newline.
std::string ReportUsage();

// False with error set when the arguments are not understood.
bool ParseReportArgs(int argc, const char* const* argv, ReportOptions& out, std::string& error);
