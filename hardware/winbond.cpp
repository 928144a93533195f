// SPDX-License-Identifier: Apache-2.0
// Readout of the Winbond family (and the AS99127F rev2 that answers like one on
// the ISA pair): the row's inputs, read by one loop each, with the bank switches
// that the banked window 0x50..0x5F needs.
#include <array>

#include "hardware/chipkind.h"
#include "hardware/family_readouts.h"

namespace {

constexpr std::uint8_t kBank0 = 0x00;
constexpr std::uint8_t kBank5 = 0x05;
constexpr std::uint8_t kConfigReg = 0x5D;  // bank 0: divisor bits 7..5; bit 0 set on every refresh

bool Banked(std::uint8_t reg) {
  return reg >= 0x50 && reg <= 0x5F;
}

// The chip with the bank it has selected.
class Banks {
 public:
  Banks(ChipEntry& chip, std::uint8_t bank) : chip_(chip), bank_(bank) {}
  void Select(std::uint8_t bank) {
    ChipRegWrite(chip_, kWinbondBankReg, bank);
    bank_ = bank;
  }
  // A register of the banked window selects its bank first, when another is selected.
  int Read(const ChipReg& at) {
    if (Banked(at.reg) && at.bank != bank_) Select(at.bank);
    return ChipRegRead(chip_, at.reg);
  }
  std::uint8_t selected() const { return bank_; }

 private:
  ChipEntry& chip_;
  std::uint8_t bank_;
};

// Temperatures from the selected bank on; bank 0 afterwards. The number read.
std::size_t ReadTemps(ChipEntry& chip, const ChipModel& model, Banks& banks) {
  std::size_t t = 0;
  for (const TempInput& in : model.temps) chip.Temps[++t] = TempOf(in, banks.Read(in.at));
  return t;
}

void ReadFans(ChipEntry& chip, const ChipModel& model, Banks& banks, RegisterCache& regs) {
  std::array<std::int32_t, kMaxFans + 1> divisors{};
  std::size_t f = 0;
  for (const FanInput& in : model.fans) divisors[++f] = DivisorOf(in.divisor, regs);
  f = 0;
  for (const FanInput& in : model.fans) {
    ++f;
    chip.Fans[f] = FanRpm(RawWord(banks.Read(in.count)), divisors[f]);
  }
}

}  // namespace

void ReadWinbond(ChipEntry& chip, const ChipModel& model) {
  Banks banks(chip, kBank0);
  banks.Select(kBank0);
  const int config = ChipRegRead(chip, kConfigReg);
  ChipRegWrite(chip, kConfigReg, static_cast<std::uint8_t>(config | 0x01));

  // Bank-0 voltages come first in every row; the switch to bank 5 happens also
  // for a row without bank-5 voltages.
  std::size_t v = 0;
  for (const VoltInput& in : model.volts) chip.Volts[++v] = ToVolts(in.scale, banks.Read(in.at));
  if (banks.selected() != kBank5) banks.Select(kBank5);
  chip.Volts[v + 1] = 0;

  const std::size_t t = ReadTemps(chip, model, banks);
  chip.Temps[t + 1] = 0;
  banks.Select(kBank0);

  // The divisor bits of 0x5D are those read above: the register is read once.
  RegisterCache regs(chip);
  regs.Put(kConfigReg, config);
  ReadFans(chip, model, banks, regs);
}

void ReadWinbondBasic(ChipEntry& chip, const ChipModel& model) {
  Banks banks(chip, kBank0);
  ReadTemps(chip, model, banks);
  banks.Select(kBank0);
  RegisterCache regs(chip);
  ReadFans(chip, model, banks, regs);
}
