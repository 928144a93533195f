// SPDX-License-Identifier: Apache-2.0
// Readout of the chips without register banks: ASUS AS99127F and ASB100, ITE,
// LM87, LM90 and LM75.
#include "hardware/family_readouts.h"

void ReadUnbanked(ChipEntry& chip, const ChipModel& model) {
  std::size_t v = 0;
  for (const VoltInput& in : model.volts) chip.Volts[++v] = ToVolts(in.scale, ChipRegRead(chip, in.at.reg));
  std::size_t t = 0;
  for (const TempInput& in : model.temps) chip.Temps[++t] = TempOf(in, ChipRegRead(chip, in.at.reg));

  // Every divisor register is read before the first count.
  RegisterCache regs(chip);
  std::int32_t divisors[kMaxFans + 1] = {};
  std::size_t f = 0;
  for (const FanInput& in : model.fans) divisors[++f] = DivisorOf(in.divisor, regs);
  f = 0;
  for (const FanInput& in : model.fans) {
    ++f;
    chip.Fans[f] = FanRpm(RawWord(ChipRegRead(chip, in.count.reg)), divisors[f]);
  }
}
