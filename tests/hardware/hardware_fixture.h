// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "emulator/board.h"
#include "settings/chiplist.h"
#include "tests/support/temp_root.h"
#include "tests/hardware/fake_chip.h"

// A fresh emulated machine for each test: an Intel chipset whose SMBus host
// answers at its base, no chip until the test plugs one in, the bus mutexes on
// a temporary root, and empty Param and ChipList.
class HardwareTest : public TempRootTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A new machine and empty records, for the next case of a table.
  void ResetMachine();

  // Plugs a chip into the ISA pair or at an SMBus address.
  std::shared_ptr<FakeChip> PlugIsa();
  std::shared_ptr<FakeChip> PlugSmbus(std::uint8_t address);
  // Lists a chip directly, as detection would have.
  std::size_t ListChip(std::uint16_t kind, std::uint8_t bus, std::uint8_t address = 0);

  std::shared_ptr<emulator::Board> board_;
};
