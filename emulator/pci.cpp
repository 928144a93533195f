// SPDX-License-Identifier: Apache-2.0
#include "emulator/pci.h"

namespace emulator {

void PciConfigSpace::AddFunction(unsigned bus, unsigned device, unsigned function, const PciFunction& f) {
  functions_[Key(PciConfigAddress(bus, device, function, 0))] = f;
}

bool PciConfigSpace::Present(unsigned bus, unsigned device, unsigned function) const {
  return functions_.contains(Key(PciConfigAddress(bus, device, function, 0)));
}

std::uint32_t PciConfigSpace::Read(std::uint32_t address) const {
  if ((address & 0x80000000u) == 0) return 0xFFFFFFFFu;
  const auto it = functions_.find(Key(address));
  if (it == functions_.end()) return 0xFFFFFFFFu;
  return it->second.regs[(address & 0xFCu) >> 2];
}

void PciConfigSpace::Write(std::uint32_t address, std::uint32_t value) {
  if ((address & 0x80000000u) == 0) return;
  const auto it = functions_.find(Key(address));
  if (it == functions_.end()) return;
  const std::size_t i = (address & 0xFCu) >> 2;
  auto& f = it->second;
  f.regs[i] = (f.regs[i] & ~f.writable[i]) | (value & f.writable[i]);
}

}  // namespace emulator
