// SPDX-License-Identifier: Apache-2.0
#include "report/report_args.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cmath>
#include <cstdlib>
#include <string_view>

std::string ReportUsage() {
  return "Usage: corvane-report [--json | --csv | --prometheus] [--prometheus-file PATH] [--serve "
         "[ADDR:]PORT]\n"
         "                      [--cycles N] [--interval SECONDS]\n"
         "\n"
         "Finds the monitoring chips, runs N update cycles (fan control acts between\n"
         "them) and prints each cycle's readings as the monitor shows them.\n"
         "\n"
         "  --json                  one JSON object per cycle, one per line\n"
         "  --csv                   a header, then one line per cycle: the time (ISO 8601, UTC) and\n"
         "                          each shown reading, an empty cell where none was read\n"
         "  --prometheus            the last cycle as Prometheus metrics (text format 0.0.4)\n"
         "  --prometheus-file PATH  the metrics written to PATH after every cycle, replaced in one\n"
         "                          step (for node_exporter's textfile collector)\n"
         "  --serve [ADDR:]PORT     serve the metrics at http://ADDR:PORT/metrics (ADDR 127.0.0.1\n"
         "                          unless given; [::1]:PORT for IPv6), one cycle per interval,\n"
         "                          until SIGTERM or SIGINT\n"
         "  --cycles N              number of update cycles, 1.." +
         std::to_string(kMaxReportCycles) +
         " (default 1)\n"
         "  --interval SECONDS      pause between cycles (default: the sensor interval of settings.dat)\n"
         "  --help                  this text\n"
         "  --version               the version and the licence\n"
         "\n"
         "With --prometheus, --prometheus-file or --serve the program only reads: it does no fan control.\n"
         "\n"
         "Exit status: 0 done (also when only disks were found); 1 nothing found at all, the\n"
         "metrics file could not be written, or the server could not listen; 2 bad arguments.\n";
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

bool ParseListenAddress(const std::string& text, ListenAddress& out, std::string& error) {
  ListenAddress result;
  std::string port = text;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find("]:");
    if (close == std::string::npos) {
      error = "an IPv6 address goes in brackets before the port, as [::1]:9101, not \"" + text + "\"";
      return false;
    }
    result.host = text.substr(1, close - 1);
    port = text.substr(close + 2);
    in6_addr a{};
    if (inet_pton(AF_INET6, result.host.c_str(), &a) != 1) {
      error = "\"" + result.host + "\" is not an IPv6 address";
      return false;
    }
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
    result.host = text.substr(0, colon);
    port = text.substr(colon + 1);
    in_addr a{};
    if (inet_pton(AF_INET, result.host.c_str(), &a) != 1) {
      error = "\"" + result.host + "\" is not an IPv4 address (an IPv6 address goes in brackets)";
      return false;
    }
  }
  unsigned long n = 0;
  if (!WholeNumber(port, 65535, n)) {
    error = "the port must be a whole number from 0 to 65535, not \"" + port + "\"";
    return false;
  }
  result.port = static_cast<std::uint16_t>(n);
  out = result;
  return true;
}

bool ParseReportArgs(int argc, const char* const* argv, ReportOptions& out, std::string& error) {
  out = ReportOptions{};
  bool cyclesGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool takesValue =
        arg == "--cycles" || arg == "--interval" || arg == "--prometheus-file" || arg == "--serve";
    if (takesValue && i + 1 >= argc) {
      error = arg + " needs a value";
      return false;
    }
    if (arg == "--json") {
      out.json = true;
    } else if (arg == "--csv") {
      out.csv = true;
    } else if (arg == "--prometheus") {
      out.prometheus = true;
    } else if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--version") {
      out.version = true;
    } else if (arg == "--cycles") {
      unsigned long n = 0;
      const std::string value = argv[++i];
      if (!WholeNumber(value, kMaxReportCycles, n) || n == 0) {
        error = "--cycles wants a whole number from 1 to " + std::to_string(kMaxReportCycles) + ", not \"" +
                value + "\"";
        return false;
      }
      out.cycles = static_cast<unsigned>(n);
      cyclesGiven = true;
    } else if (arg == "--interval") {
      double seconds = 0;
      const std::string value = argv[++i];
      if (!Seconds(value, seconds)) {
        error = "--interval wants seconds from 0 to 86400, not \"" + value + "\"";
        return false;
      }
      out.interval = seconds;
    } else if (arg == "--prometheus-file") {
      const std::string value = argv[++i];
      if (value.empty()) {
        error = "--prometheus-file needs a file name";
        return false;
      }
      out.prometheusFile = value;
    } else if (arg == "--serve") {
      ListenAddress where;
      std::string why;
      if (!ParseListenAddress(argv[++i], where, why)) {
        error = "--serve: " + why;
        return false;
      }
      out.serve = where;
    } else {
      error = "unknown argument \"" + arg + "\"";
      return false;
    }
  }
  if (out.json && out.prometheus) {
    error = "--json and --prometheus cannot both print";
    return false;
  }
  if (out.csv && (out.json || out.prometheus || out.serve)) {
    error = "--csv prints alone: it takes no --json, --prometheus or --serve";
    return false;
  }
  if (out.serve && (out.prometheus || out.json || cyclesGiven)) {
    error = "--serve runs until it is stopped: it takes no --json, --prometheus or --cycles";
    return false;
  }
  if (out.serve && out.interval && *out.interval < kMinServeInterval) {
    error = "--serve wants an --interval of at least 0.1 seconds";
    return false;
  }
  return true;
}
