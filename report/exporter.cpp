// SPDX-License-Identifier: Apache-2.0
#include "report/exporter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>

#include "hardware/exit_signals.h"
#include "hardware/fancontrol.h"
#include "hardware/update.h"
#include "report/metrics_server.h"
#include "report/textfile.h"
#include "settings/param.h"
#include "smart/smart_access.h"

void MetricsCycles::Run(bool refreshDisks) {
  const auto start = std::chrono::steady_clock::now();
  if (refreshDisks && DiskList.DiskCount > 0 && !RefreshDisks()) ++stats_.diskErrors;
  UpdateCycle();
  // The duty each fan runs at, read back from its chip: this program sets none.
  for (std::size_t n = 0; n < stats_.pwm.size() && n < kFanControlCount; ++n) {
    const SensorSlot& fan = Param.Slots[kFirstFanSlot + n];
    stats_.pwm[n] = fan.Chip == kNotBound ? std::nullopt : ReadPwm(fan.Chip, Param.FanControl[n].PwmOutput);
  }
  const auto end = std::chrono::steady_clock::now();
  stats_.cycleSeconds = std::chrono::duration<double>(end - start).count();
  stats_.lastCycleUnixSeconds =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  ++stats_.cycles;
}

bool MetricsCycles::WriteFile(const std::string& path) {
  std::string error;
  if (WriteFileAtomically(path, Exposition(), error)) return true;
  ++stats_.writeErrors;
  std::cerr << "corvane-report: " << error << "\n";
  return false;
}

std::chrono::steady_clock::time_point NextCycleDue(std::chrono::steady_clock::time_point due,
                                                   std::chrono::steady_clock::time_point began,
                                                   std::chrono::steady_clock::duration interval) {
  const auto next = due + interval;
  // A cycle that began an interval or more after it was due came after a stop.
  return began - due >= interval ? began + interval : next;
}

int ServeMetrics(const ReportOptions& options, double intervalSeconds) {
  MetricsServer server;
  std::string error;
  if (!server.Start(*options.serve, error)) {
    std::cerr << "corvane-report: " << error << "\n";
    return 1;
  }
  const std::string host = options.serve->host.find(':') != std::string::npos
                               ? "[" + options.serve->host + "]"
                               : options.serve->host;
  std::cout << "Serving metrics at http://" << host << ":" << server.Port() << "/metrics" << std::endl;

  using Clock = std::chrono::steady_clock;
  const auto pause =
      std::chrono::milliseconds(std::lround(std::max(intervalSeconds, kMinServeInterval) * 1000));
  const auto diskPeriod = std::chrono::seconds(std::clamp(Param.DiskInterval, 1, 24 * 60 * 60));
  MetricsCycles cycles;
  // The first cycle shows the scan's disk temperatures.
  Clock::time_point lastDiskRefresh = Clock::now();
  bool refreshDisks = false;
  Clock::time_point next = Clock::now();
  for (;;) {
    const Clock::time_point began = Clock::now();
    cycles.Run(refreshDisks);
    server.Publish(cycles.Exposition());
    if (options.prometheusFile) cycles.WriteFile(*options.prometheusFile);
    next = NextCycleDue(next, began, pause);
    const Clock::time_point now = Clock::now();
    if (next < now) next = now;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    if (WaitForExitSignal(static_cast<unsigned>(wait))) break;
    refreshDisks = Clock::now() - lastDiskRefresh >= diskPeriod;
    if (refreshDisks) lastDiskRefresh = Clock::now();
  }
  server.Stop();
  return 0;
}
