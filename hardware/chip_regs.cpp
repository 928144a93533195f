// SPDX-License-Identifier: Apache-2.0
#include "hardware/chip_regs.h"

#include "hardware/portio.h"
#include "hardware/smbus.h"

int ChipRegRead(const ChipEntry& chip, std::uint8_t reg) {
  if (chip.Bus == kBusIsa) return IndexedRead(IsaIndexPort, reg);
  return SmbusReadByte(chip.SmbAddress, reg);
}

void ChipRegWrite(const ChipEntry& chip, std::uint8_t reg, std::uint8_t value) {
  if (chip.Bus == kBusIsa) {
    IndexedWrite(IsaIndexPort, reg, value);
  } else {
    SmbusWriteByte(chip.SmbAddress, reg, value);
  }
}
