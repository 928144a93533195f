// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "emulator/board_json.h"
#include "emulator/register_chip.h"

// The chip models a board file can name, in one table (chip_factory.cpp).
namespace emulator {

// Where the chip sits on the board.
struct ChipSite {
  bool isa = false;          // on the ISA pair 0x295/0x296
  std::uint8_t address = 0;  // SMBus address when not on the ISA pair
};

// Builds a model from its board-file object. "model" (and "address" on the
// SMBus) are already taken; the maker takes its own keys from config and reports
// bad values through it; keys left untaken are reported as unknown afterwards.
// A null result means the config was rejected.
using ChipMaker = std::shared_ptr<RegisterChip> (*)(ObjectReader& config, const ChipSite& site);

struct ChipModel {
  std::string_view name;
  ChipMaker make;
};

std::span<const ChipModel> ChipModels();

// The chip of one board-file object ({"model": ..., ...}); null with the
// problem reported through config when the model is unknown or its keys are bad.
std::shared_ptr<RegisterChip> MakeChip(ObjectReader& config, const ChipSite& site);

// The plain register file: {"model": "registers", "bank_select": "0x4E",
// "bank_mask": "0x07", "bank_count": 8, "banked": ["0x50", "0x5F"], "banks": ..., "dumps": ...}.
std::shared_ptr<RegisterChip> MakeRegisterFile(ObjectReader& config, const ChipSite& site);

}  // namespace emulator
