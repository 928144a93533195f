// SPDX-License-Identifier: Apache-2.0
#include "hardware/conversions.h"

#include <cmath>

std::int32_t FanRpm(std::int32_t count, std::int32_t divisor) {
  if (count == 0 || count == 255 || count < 0 || divisor <= 0) return 0;
  const std::int64_t denominator = std::int64_t{count} * divisor;
  return static_cast<std::int32_t>((1350000 + denominator - 1) / denominator);
}

// t * 30 is formed as an integer first, as the chip's scale is defined.
std::int32_t Lm75Celsius(std::int32_t t) {
  return static_cast<std::int32_t>(std::ceil(static_cast<double>(t * 30) / 43.0 + 25.0));
}
