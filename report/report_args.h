// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Where the metrics server listens: an IPv4 or IPv6 address and a TCP port.
struct ListenAddress {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;
};

// The command line of corvane-report.
struct ReportOptions {
  bool json = false;
  // A header, then one CSV line per cycle: the columns of the monitor's history.
  bool csv = false;
  bool help = false;
  bool version = false;
  // The last cycle as one Prometheus scrape on stdout.
  bool prometheus = false;
  // The scrape written to this file after every cycle.
  std::optional<std::string> prometheusFile;
  // Serve /metrics here until SIGTERM or SIGINT.
  std::optional<ListenAddress> serve;
  unsigned cycles = 1;
  // Seconds between cycles; unset: the monitor's SensorInterval.
  std::optional<double> interval;

  // The exporter modes read only: no fan control.
  bool Exporting() const { return prometheus || prometheusFile || serve; }
};

inline constexpr unsigned kMaxReportCycles = 1000000;
inline constexpr double kMaxReportInterval = 86400;
// Serving reads the hardware on its own timer, never faster than this.
inline constexpr double kMinServeInterval = 0.1;

// The usage text, ending in a newline.
std::string ReportUsage();

// False with error set when the arguments are not understood.
bool ParseReportArgs(int argc, const char* const* argv, ReportOptions& out, std::string& error);

// "[ADDR:]PORT": PORT alone listens on 127.0.0.1; ADDR is an IPv4 address or
// an IPv6 address in brackets ("[::1]:9101"). False with error set otherwise.
bool ParseListenAddress(const std::string& text, ListenAddress& out, std::string& error);
