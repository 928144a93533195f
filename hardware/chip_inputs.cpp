// SPDX-License-Identifier: Apache-2.0
#include "hardware/family_readouts.h"

std::int32_t TempOf(const TempInput& input, int raw) {
  const std::int32_t t = SignedTemp(raw);
  return input.coding == TempCoding::kLm75 ? Lm75Celsius(t) : t;
}

std::int32_t DivisorOf(const FanDivisor& d, RegisterCache& regs) {
  using Coding = FanDivisor::Coding;
  if (d.coding == Coding::kFixed) return 4;
  const auto low = static_cast<unsigned>(regs.Get(d.reg)) >> d.shift;
  if (d.coding == Coding::kEightOrTwo) return (low & 1u) != 0 ? 8 : 2;
  unsigned code = low & ((1u << d.width) - 1u);
  if (d.highReg != 0 && ((static_cast<unsigned>(regs.Get(d.highReg)) >> d.highBit) & 1u) != 0) code |= 4u;
  return DivisorOfCode(code);
}
