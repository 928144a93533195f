// Readout of the ITE IT8712F and IT8705.
#include "hardware/conversions.h"
#include "hardware/readout.h"

namespace {

constexpr VoltFormula kVolt1 = Scaled(0.016);
constexpr std::uint8_t kVolt1Reg = 0x28;
constexpr std::uint8_t kTempRegs[] = {0x29, 0x2A, 0x2B};
constexpr std::uint8_t kDivisorReg = 0x0B;
constexpr std::uint8_t kFanCountRegs[] = {0x0D, 0x0E, 0x0F};

}  // namespace

void ReadIte(ChipEntry& chip) {
  chip.Volts[1] = ToVolts(kVolt1, ChipRegRead(chip, kVolt1Reg));
  for (std::size_t t = 0; t < std::size(kTempRegs); ++t)
    chip.Temps[t + 1] = SignedTemp(ChipRegRead(chip, kTempRegs[t]));

  // Fans 1 and 2: 3-bit codes in bits 2..0 and 5..3; fan 3: divisor 8 when bit 6 is set, else 2.
  const auto d = static_cast<unsigned>(ChipRegRead(chip, kDivisorReg));
  const std::int32_t divisors[] = {DivisorOfCode(d & 7u), DivisorOfCode((d >> 3) & 7u),
                                   (d & 0x40u) != 0 ? 8 : 2};
  for (std::size_t f = 0; f < std::size(kFanCountRegs); ++f) {
    chip.Fans[f + 1] = FanRpm(RawWord(ChipRegRead(chip, kFanCountRegs[f])), divisors[f]);
  }
}
