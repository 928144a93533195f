// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "hardware/conversions.h"
#include "settings/chiplist.h"
#include "settings/param.h"

// A chip model as one row of named fields: how detection knows it, what it
// offers and binds by default, where each input lives and how it scales, and
// which readout reads it. The rows live in chip_models.cpp, one table per family.

// One default binding: slot := (chip, sensor).
struct DefaultBinding {
  SlotIndex slot;
  std::uint8_t sensor;
};

// A register; the bank counts only for the Winbond window 0x50..0x5F, selected
// through register 0x4E.
struct ChipReg {
  std::uint8_t reg;
  std::uint8_t bank = 0;
};

struct VoltInput {
  ChipReg at;
  VoltFormula scale;
};

enum class TempCoding : std::uint8_t {
  kSignedByte,  // two's complement, whole degrees
  kLm75,        // the LM75 scale (Lm75Celsius)
};

struct TempInput {
  ChipReg at;
  TempCoding coding = TempCoding::kSignedByte;
};

// Where a fan's divisor comes from.
struct FanDivisor {
  enum class Coding : std::uint8_t {
    kFixed,       // no register: divisor 4
    kCode,        // `width` bits of reg at shift; with highReg, its bit highBit is code bit 2
    kEightOrTwo,  // bit `shift` of reg: 8 when set, 2 when clear
  };
  Coding coding = Coding::kFixed;
  std::uint8_t reg = 0;
  std::uint8_t shift = 0;
  std::uint8_t width = 2;
  std::uint8_t highReg = 0;  // 0: no code bit 2
  std::uint8_t highBit = 0;
};

struct FanInput {
  ChipReg count;
  FanDivisor divisor;
};

struct ChipModel;
// A family readout: fills the chip's readings from the row's inputs. The
// caller holds the chip's bus mutex.
using FamilyReadout = void (*)(ChipEntry& chip, const ChipModel& model);

// Counts offered to the user; they may differ from the inputs read.
struct SensorCounts {
  std::uint8_t temps = 0;
  std::uint8_t volts = 0;
  std::uint8_t fans = 0;
};

struct ChipModel {
  std::uint16_t kind = 0;   // ChipEntry.Kind (chipkind.h)
  std::string_view name{};  // ChipEntry.Name
  // Identification as the family's search reads it: vendor word of 0x4F for
  // ASUS, 0x58 for ITE, company id for LM87, manufacturer for LM90; chip id of
  // 0x58 for ASUS, 0x5B for ITE, die revision for LM87 and LM90. The Winbond
  // rows' kind is their chip id. 0 where not used.
  std::uint16_t vendor = 0;
  std::uint8_t chipId = 0;
  SensorCounts counts;
  std::span<const DefaultBinding> bindings{};
  std::span<const VoltInput> volts{};  // Volts[1], [2], ... in reading order
  std::span<const TempInput> temps{};
  std::span<const FanInput> fans{};
  std::span<const std::uint8_t> pwms{};  // PWM output 0, 1, ... (bank 0)
  FamilyReadout readout = nullptr;

  std::uint8_t PwmCount() const { return static_cast<std::uint8_t>(pwms.size()); }
};

struct ChipFamily {
  std::string_view name;
  std::span<const ChipModel> models;
};

// Every family's table.
std::span<const ChipFamily> ChipFamilies();
// The row of a kind, or null.
const ChipModel* FindChipModel(std::uint16_t kind);
// The Winbond model table's row of a chip id, or null when the id is not listed.
const ChipModel* FindWinbondModel(std::uint8_t id);
const ChipModel& WinbondUnknownModel();
std::span<const ChipModel> AsusModels();
std::span<const ChipModel> IteModels();
