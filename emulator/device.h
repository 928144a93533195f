// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>

// What an emulated chip offers to the buses of the board.
namespace emulator {

// A chip behind the ISA index/data pair 0x295/0x296.
class IsaDevice {
 public:
  virtual ~IsaDevice() = default;
  virtual std::uint8_t ReadRegister(std::uint8_t index) = 0;
  virtual void WriteRegister(std::uint8_t index, std::uint8_t value) = 0;
};

// A device at one 7-bit SMBus address, spoken to with byte-data transactions.
// An empty read or a false write is a transaction the device does not answer.
class SmbusDevice {
 public:
  virtual ~SmbusDevice() = default;
  virtual std::optional<std::uint8_t> ReadByteData(std::uint8_t command) = 0;
  virtual bool WriteByteData(std::uint8_t command, std::uint8_t value) = 0;
};

}  // namespace emulator
