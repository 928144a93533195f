// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <map>

// PCI configuration space of an emulated machine, reached through
// configuration mechanism 1 (an address dword at 0xCF8, data at 0xCFC).
namespace emulator {

// Bit 31 enable, bus 23..16, device 15..11, function 10..8, register 7..2.
constexpr std::uint32_t PciConfigAddress(unsigned bus, unsigned device, unsigned function, unsigned reg) {
  return 0x80000000u | ((bus & 0xFFu) << 16) | ((device & 0x1Fu) << 11) | ((function & 0x7u) << 8) |
         (reg & 0xFCu);
}

// 64 configuration dwords; writes change only the bits of writable.
struct PciFunction {
  std::array<std::uint32_t, 64> regs{};
  std::array<std::uint32_t, 64> writable{};
};

class PciConfigSpace {
 public:
  void AddFunction(unsigned bus, unsigned device, unsigned function, const PciFunction& f);
  bool Present(unsigned bus, unsigned device, unsigned function) const;

  // Absent functions (and addresses without the enable bit) read all ones.
  std::uint32_t Read(std::uint32_t address) const;
  void Write(std::uint32_t address, std::uint32_t value);

 private:
  static std::uint32_t Key(std::uint32_t address) { return (address >> 8) & 0xFFFFu; }
  std::map<std::uint32_t, PciFunction> functions_;
};

}  // namespace emulator
