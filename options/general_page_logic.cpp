// SPDX-License-Identifier: Apache-2.0
#include "options/general_page_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Plus one, at most max (computed wide, so the end of the range cannot wrap).
std::int32_t StepUp(std::int32_t v, std::int32_t max) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(v) + 1, max));
}

std::int32_t StepDown(std::int32_t v, std::int32_t min) {
  return static_cast<std::int32_t>(std::max<std::int64_t>(static_cast<std::int64_t>(v) - 1, min));
}

}  // namespace

std::int32_t DiskIntervalUp(std::int32_t seconds) {
  return StepUp(seconds, kMaxDiskInterval);
}

std::int32_t DiskIntervalDown(std::int32_t seconds) {
  return StepDown(seconds, kMinDiskInterval);
}

std::int32_t SensorIntervalUp(std::int32_t seconds) {
  return StepUp(seconds, kMaxSensorInterval);
}

std::int32_t SensorIntervalDown(std::int32_t seconds) {
  return StepDown(seconds, kMinSensorInterval);
}

int OpacityFromAlpha(std::int32_t alpha) {
  const long double part = std::ceil(static_cast<long double>(alpha) / 100.0L * 255.0L);
  const long double opacity = std::clamp(255.0L - part, 0.0L, 255.0L);
  return static_cast<int>(opacity);
}
