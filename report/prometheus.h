// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The readings of the last update cycle in the Prometheus text exposition
// format, version 0.0.4, from ChipList, DiskList and Param as they stand: the
// rows the window shows, with the same bindings, corrections and alarm limits.
// A slot without a row or without a reading is left out, never written as 0.

// The exporter's own figures, shown beside the readings.
struct ExporterStats {
  double cycleSeconds = 0;          // how long the last cycle took
  double lastCycleUnixSeconds = 0;  // when it ended
  std::uint64_t cycles = 0;         // cycles run since start
  std::uint64_t diskErrors = 0;     // disk refreshes that renewed nothing
  std::uint64_t writeErrors = 0;    // metric files that could not be written
  // The PWM byte each fan-control record's output held at the end of the
  // cycle (CpuFan .. AuxFan2), where it could be read.
  std::array<std::optional<std::uint8_t>, 6> pwm{};
};

inline constexpr std::string_view kExpositionContentType = "text/plain; version=0.0.4; charset=utf-8";

std::string PrometheusExposition(const ExporterStats& stats);

// A label value with backslash, double quote and line feed escaped, and any
// other control character replaced by "?".
std::string EscapeLabelValue(std::string_view value);
