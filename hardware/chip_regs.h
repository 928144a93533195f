// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>

#include "settings/chiplist.h"

// Register access of a listed chip by its bus, below every family readout.

// One register of a chip: IndexedRead at 0x295 on the ISA pair, SmbusReadByte at
// its address on the SMBus. 0..255, or -1 for a failed SMBus read.
int ChipRegRead(const ChipEntry& chip, std::uint8_t reg);
// The write's result is not looked at.
void ChipRegWrite(const ChipEntry& chip, std::uint8_t reg, std::uint8_t value);

// Registers of one chip read once each, in the order first asked for; a value
// already read elsewhere can be handed in so it is not read again.
class RegisterCache {
 public:
  explicit RegisterCache(const ChipEntry& chip) : chip_(chip) {}
  int Get(std::uint8_t reg) {
    if (!have_[reg]) Put(reg, ChipRegRead(chip_, reg));
    return value_[reg];
  }
  void Put(std::uint8_t reg, int value) {
    value_[reg] = value;
    have_[reg] = true;
  }

 private:
  const ChipEntry& chip_;
  std::array<int, 256> value_{};
  std::array<bool, 256> have_{};
};
