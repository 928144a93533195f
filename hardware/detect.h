// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// Chip detection: fills ChipList once at start-up and writes the default
// bindings of the found chips into Param. Every step writes the start-up log
// lines of the diagnostic log.

// SMBus addresses searched.
inline constexpr std::uint8_t kAsusSmbusAddress = 0x2D;
inline constexpr std::uint8_t kLm87FirstAddress = 0x20;
inline constexpr std::uint8_t kLm87LastAddress = 0x2F;
inline constexpr std::uint8_t kLm90Address = 0x4C;
inline constexpr std::uint8_t kLm75FirstAddress = 0x48;
inline constexpr std::uint8_t kLm75LastAddress = 0x4F;

// Identification registers: the LM87's company id and die revision, the
// LM90's manufacturer and die revision, the IT8712F's id (the values are the rows').
inline constexpr std::uint8_t kLm87CompanyIdReg = 0x3E;
inline constexpr std::uint8_t kLm87RevisionReg = 0x3F;
inline constexpr std::uint8_t kLm90ManufacturerReg = 0xFE;
inline constexpr std::uint8_t kLm90RevisionReg = 0xFF;
inline constexpr std::uint8_t kIteIdReg = 0x5B;

// Set by IsaSearch when vendor id 0x5CA3 answers on the ISA pair.
extern bool WinbondSeen;

// The whole search; true when at least one chip was found. Ends with one
// UpdateCycle. The direct route (the ISA pair and the SMBus) runs when `direct`
// says port access was granted; then the kernel's hwmon devices are added
// (KernelSearch).
bool DetectChips(bool direct = true);
// Winbond, ASUS AS99127F and ASB100 on the ISA pair 0x295; register 0x4E is restored.
bool IsaSearch();
// ITE IT8712F / IT8705 on the ISA pair (ITE's vendor id in 0x58); no log lines.
bool IteSearch();
// Adds the listed Winbond model `id` found on `bus` (at `address` on the SMBus).
bool WinbondModel(std::uint8_t id, std::uint8_t bus, std::uint8_t address);
// ASUS / Winbond chip at SMBus 0x2D, else the LM87 scan of 0x20..0x2F.
bool SmbusChipScan();
// LM90 at 0x4C, then LM75 at 0x48..0x4F.
bool LmScan();
