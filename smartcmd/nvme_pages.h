// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "smartcmd/identify.h"
#include "smartcmd/nvme_admin.h"

// Parsers of the two pages an NVMe drive answers, and the rule for texts a
// device or the kernel hands over.

// A device's text as a row shows it: trailing blanks, zero bytes and line
// breaks removed, leading blanks kept. A text that still holds a control byte
// (below 20h, or 7Fh) is not a text the device meant: it reads as empty.
std::string DeviceText(std::string_view raw);

struct NvmeControllerIdentity {
  IdentifyStrings texts;  // serial bytes 4–23, model 24–63, firmware 64–71
  // Bit k set when power state k is non-operational (NOPS of its descriptor).
  std::uint32_t sleepingStates = 0;
};

// IDENTIFY CONTROLLER: the blank-padded ASCII texts, and the power states that
// are non-operational (descriptors of 32 bytes from byte 2048, as many as the
// states the drive supports, byte 263 plus one, at most 32).
NvmeControllerIdentity ReadControllerIdentity(std::span<const std::uint8_t, kNvmeIdentifySize> page);

// The composite temperature of the SMART / Health Information log, bytes 1–2
// in kelvin, in °C. Empty when the drive reports none (0 K) or reports more
// than 255 °C, which no drive survives.
std::optional<std::int32_t> ReadCompositeTemperature(std::span<const std::uint8_t, kNvmeHealthLogSize> log);

// The power state field of GET FEATURES Power Management's result (bits 4:0).
constexpr std::uint32_t PowerStateOf(std::uint32_t result) {
  return result & 0x1F;
}
