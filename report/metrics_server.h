// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "report/report_args.h"

struct MHD_Daemon;

// The page at /, for a person who opens the server in a browser.
inline constexpr const char* kRootPage =
    "<!DOCTYPE html>\n<html><head><title>Corvane exporter</title></head>\n"
    "<body><h1>Corvane exporter</h1><p><a href=\"/metrics\">Metrics</a></p></body></html>\n";

// An HTTP server whose page /metrics returns the text last published (and /
// a short page that links it). A scrape only copies a pointer to that text: it never touches the
// hardware, so any number of scrapers costs no bus traffic. The server runs on
// a thread of its own with non-blocking sockets and drops connections idle for
// kIdleSeconds, so a slow or silent client holds up no other.
class MetricsServer {
 public:
  static constexpr unsigned kIdleSeconds = 10;
  static constexpr unsigned kMaxConnections = 1000;

  MetricsServer() = default;
  ~MetricsServer();
  MetricsServer(const MetricsServer&) = delete;
  MetricsServer& operator=(const MetricsServer&) = delete;

  // Starts listening; port 0 takes any free port (see Port). False with error set.
  bool Start(const ListenAddress& where, std::string& error);
  // Closes every connection and the listening socket.
  void Stop();
  // The port listened on, 0 when not running.
  std::uint16_t Port() const;

  // The body of every later GET /metrics, served as the Prometheus text format.
  void Publish(std::string text);
  // Answers given to GET or HEAD /metrics so far.
  std::uint64_t Scrapes() const { return scrapes_.load(); }

 private:
  struct Access;
  friend struct Access;
  std::shared_ptr<const std::string> Current() const;

  MHD_Daemon* daemon_ = nullptr;
  mutable std::mutex mutex_;
  std::shared_ptr<const std::string> text_ = std::make_shared<const std::string>();
  std::atomic<std::uint64_t> scrapes_{0};
  std::string log_;
};
