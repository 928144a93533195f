// SPDX-License-Identifier: Apache-2.0
#include "settings/correction.h"

#include <cmath>
#include <limits>

std::int32_t CorrectedTemp(std::int32_t reading, float correction) {
  const double c = std::ceil(static_cast<double>(correction));
  if (std::isnan(c)) return reading;
  const double sum = static_cast<double>(reading) + c;
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  if (sum <= kMin) return std::numeric_limits<std::int32_t>::min();
  if (sum >= kMax) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(sum);
}
