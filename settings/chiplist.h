// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The detected monitoring chips and their readings: a process-wide record,
// filled by chip detection, refreshed by every sensor tick, read by the
// display, the alarms and the options dialog. It lives beside Param because
// the defaults reset its fan duties.

inline constexpr std::size_t kMaxChips = 8;
inline constexpr std::size_t kMaxTemps = 4;
inline constexpr std::size_t kMaxVolts = 10;
inline constexpr std::size_t kMaxFans = 8;
inline constexpr std::size_t kMaxChipName = 64;

inline constexpr std::uint8_t kBusIsa = 1;
inline constexpr std::uint8_t kBusSmbus = 2;
inline constexpr std::uint8_t kBusKernel = 3;  // a hwmon device of a kernel driver (sysfs)

struct ChipEntry {
  std::string Name;  // at most 64 characters
  std::uint8_t Bus = 0;
  std::uint8_t SmbAddress = 0;
  std::uint16_t Kind = 0;
  // Sensor numbers count from 1: element 0 of each array is never used.
  std::array<std::int32_t, kMaxTemps + 1> Temps{};
  std::array<float, kMaxVolts + 1> Volts{};
  std::array<std::int32_t, kMaxFans + 1> Fans{};
  std::uint8_t TempCount = 0;
  std::uint8_t VoltCount = 0;
  std::uint8_t FanCount = 0;
  std::uint8_t PwmCount = 0;
};

struct ChipListRecord {
  std::uint8_t Count = 0;
  std::array<ChipEntry, kMaxChips> Chips{};
  // Last fan duty in percent per fan slot, index 1..8 (element 0 unused).
  std::array<std::int32_t, kMaxFans + 1> FanDuty{};
};

extern ChipListRecord ChipList;
