#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "settings/param.h"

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

// LM87 identification: company id register 0x3E reads 0x02 (National
// Semiconductor) and the die revision register 0x3F reads 0x06.
inline constexpr std::uint8_t kLm87CompanyIdReg = 0x3E;
inline constexpr std::uint8_t kLm87CompanyId = 0x02;
inline constexpr std::uint8_t kLm87RevisionReg = 0x3F;
inline constexpr std::uint8_t kLm87Revision = 0x06;

// Set by IsaSearch when vendor id 0x5CA3 answers on the ISA pair.
extern bool WinbondSeen;

// The whole search; true when at least one chip was found. Ends with one UpdateCycle.
bool DetectChips();
// Winbond, ASUS AS99127F and ASB100 on the ISA pair 0x295; register 0x4E is restored.
bool IsaSearch();
// ITE IT8712F / IT8705 on the ISA pair; no log lines.
bool IteSearch();
// Adds the listed Winbond model `id` found on `bus` (at `address` on the SMBus).
bool WinbondModel(std::uint8_t id, std::uint8_t bus, std::uint8_t address);
// ASUS / Winbond chip at SMBus 0x2D, else the LM87 scan of 0x20..0x2F.
bool SmbusChipScan();
// LM90 at 0x4C, then LM75 at 0x48..0x4F.
bool LmScan();

// One default binding: slot := (chip, sensor).
struct DefaultBinding {
  SlotIndex slot;
  std::uint8_t sensor;
};

// A row of the Winbond model table.
struct WinbondModelInfo {
  std::uint8_t id;
  std::string_view name;
  std::uint8_t temps, volts, fans, pwms;
  std::span<const DefaultBinding> bindings;
};

// The binding group of the AS99127F family (rev1, rev2, ASB100).
std::span<const DefaultBinding> As99127fBindings();

// The model table row of `id`, or null when the model is not listed.
const WinbondModelInfo* FindWinbondModel(std::uint8_t id);
