// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "smartcmd/sendcmd.h"

// Parsers of the two 512-byte pages a disk answers.

struct IdentifyStrings {
  std::string model;     // at most 40 characters
  std::string serial;    // at most 20 characters
  std::string firmware;  // at most 8 characters
};

// The model, serial number and firmware revision texts of IDENTIFY DEVICE data:
// each field's 16-bit words byte-swapped (ATA keeps the first character of each
// pair in the high byte), taken byte for byte (a zero byte is a character too),
// trailing blanks removed, leading blanks kept.
IdentifyStrings ReadIdentifyStrings(std::span<const std::uint8_t, kSmartDataSize> identify);

// The temperature of SMART READ DATA: the first of 42 twelve-byte entries from
// byte 2 (the 30 of the attribute table and 12 beyond) whose id is 194, else
// the first whose id is 190; its lowest raw byte read as a signed 8-bit
// number. Empty when no entry has either id.
std::optional<std::int32_t> FindTemperature(std::span<const std::uint8_t, kSmartDataSize> smart);
