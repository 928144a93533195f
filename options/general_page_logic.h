// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// The General page's arithmetic, without the toolkit.

inline constexpr std::int32_t kMinDiskInterval = 60;
inline constexpr std::int32_t kMaxDiskInterval = 1200;
inline constexpr std::int32_t kMinSensorInterval = 3;
inline constexpr std::int32_t kMaxSensorInterval = 600;
inline constexpr int kMaxAlpha = 94;

// One click of an interval's up/down pair: plus or minus one second, then at
// most or at least the bound.
std::int32_t DiskIntervalUp(std::int32_t seconds);
std::int32_t DiskIntervalDown(std::int32_t seconds);
std::int32_t SensorIntervalUp(std::int32_t seconds);
std::int32_t SensorIntervalDown(std::int32_t seconds);

// The main window's opacity byte for a transparency in percent:
// 255 - ceil(alpha / 100 * 255), kept within 0 .. 255.
int OpacityFromAlpha(std::int32_t alpha);
