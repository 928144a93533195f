#include "report/report_args.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

std::string ReportUsage() {
  return "Usage: corvane-report [--json] [--cycles N] [--interval SECONDS]\n"
         "\n"
         "Finds the monitoring chips, runs N update cycles (fan control acts between\n"
         "them) and prints each cycle's readings as the monitor shows them.\n"
         "\n"
         "  --json              one JSON object per cycle, one per line\n"
         "  --cycles N          number of update cycles, 1.." +
         std::to_string(kMaxReportCycles) +
         " (default 1)\n"
         "  --interval SECONDS  pause between cycles (default: the sensor interval of settings.dat)\n"
         "  --help              this text\n";
}

namespace {

bool WholeNumber(std::string_view text, unsigned long max, unsigned long& out) {
  if (text.empty() || text.size() > 10) return false;
  unsigned long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned long>(c - '0');
  }
  if (n > max) return false;
  out = n;
  return true;
}

bool Seconds(const std::string& text, double& out) {
  if (text.empty() || text.size() > 20) return false;
  for (char c : text) {
    if ((c < '0' || c > '9') && c != '.') return false;
  }
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v) || v < 0 || v > kMaxReportInterval) return false;
  out = v;
  return true;
}

}  // namespace

bool ParseReportArgs(int argc, const char* const* argv, ReportOptions& out, std::string& error) {
  out = ReportOptions{};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool takesValue = arg == "--cycles" || arg == "--interval";
    if (takesValue && i + 1 >= argc) {
      error = arg + " needs a value";
      return false;
    }
    if (arg == "--json") {
      out.json = true;
    } else if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--cycles") {
      unsigned long n = 0;
      const std::string value = argv[++i];
      if (!WholeNumber(value, kMaxReportCycles, n) || n == 0) {
        error = "--cycles wants a whole number from 1 to " + std::to_string(kMaxReportCycles) + ", not \"" +
                value + "\"";
        return false;
      }
      out.cycles = static_cast<unsigned>(n);
    } else if (arg == "--interval") {
      double seconds = 0;
      const std::string value = argv[++i];
      if (!Seconds(value, seconds)) {
        error = "--interval wants seconds from 0 to 86400, not \"" + value + "\"";
        return false;
      }
      out.interval = seconds;
    } else {
      error = "unknown argument \"" + arg + "\"";
      return false;
    }
  }
  return true;
}
