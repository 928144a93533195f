// Readout of the National Semiconductor LM87.
#include "hardware/conversions.h"
#include "hardware/readout.h"

namespace {

struct VoltReg {
  std::uint8_t reg;
  VoltFormula formula;
};

constexpr VoltReg kVolts[] = {{0x20, Scaled(0.013)}, {0x23, Scaled(0.026)}, {0x24, Scaled(0.0625)}};
constexpr std::uint8_t kTempRegs[] = {0x26, 0x27};
constexpr std::uint8_t kDivisorReg = 0x47;  // fan 1 bits 5..4, fan 2 bits 7..6
constexpr std::uint8_t kFanCountRegs[] = {0x28, 0x29};

}  // namespace

void ReadLm87(ChipEntry& chip) {
  std::size_t v = 0;
  for (const VoltReg& r : kVolts) chip.Volts[++v] = ToVolts(r.formula, ChipRegRead(chip, r.reg));
  for (std::size_t t = 0; t < std::size(kTempRegs); ++t)
    chip.Temps[t + 1] = SignedTemp(ChipRegRead(chip, kTempRegs[t]));

  const auto d = static_cast<unsigned>(ChipRegRead(chip, kDivisorReg));
  const unsigned codes[] = {(d >> 4) & 3u, (d >> 6) & 3u};
  for (std::size_t f = 0; f < std::size(kFanCountRegs); ++f) {
    chip.Fans[f + 1] = FanRpm(RawWord(ChipRegRead(chip, kFanCountRegs[f])), DivisorOfCode(codes[f]));
  }
}
