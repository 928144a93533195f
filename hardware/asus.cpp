// Readout of the ASUS AS99127F (rev1 on the ISA pair or the SMBus, rev2 on the
// SMBus) and ASB100.
#include <span>

#include "hardware/chipkind.h"
#include "hardware/conversions.h"
#include "hardware/readout.h"

namespace {

struct VoltReg {
  std::uint8_t reg;
  VoltFormula formula;
};

constexpr VoltFormula kScale = Scaled(0.016);
constexpr VoltFormula Times(double factor) {
  return {0.016, 0.0, factor, true, 0.0, false};
}
constexpr VoltFormula NegTimes(double factor) {
  return {0.016, 0.0, factor, true, 0.0, true};
}
// (r * 0.016 - 3.6) * factor + 3.6
constexpr VoltFormula Around36(double factor) {
  return {0.016, 3.6, factor, true, 3.6, false};
}

// Volts[1..5], the same for every kind.
constexpr VoltReg kCommonVolts[] = {
    {0x20, kScale}, {0x21, kScale}, {0x22, kScale}, {0x23, Times(1.68)}, {0x24, Times(3.8)}};

// Volts[6] and [7] by kind.
struct NegativeRails {
  std::uint16_t kind;
  VoltReg volts[2];
};
constexpr NegativeRails kNegativeRails[] = {
    {chip_kind::kAsb100, {{0x25, NegTimes(3.97)}, {0x26, NegTimes(1.66)}}},
    {chip_kind::kAs99127fRev1, {{0x25, NegTimes(3.97)}, {0x26, NegTimes(1.503)}}},
    {chip_kind::kAs99127fRev2, {{0x25, Around36(5.14)}, {0x26, Around36(3.14)}}},
};

constexpr std::uint8_t kTempReg = 0x27;
constexpr std::uint8_t kFanCountRegs[] = {0x28, 0x29, 0x2A};
constexpr std::uint8_t kDivisorReg12 = 0x47;  // fan 1 bits 5..4, fan 2 bits 7..6
constexpr std::uint8_t kDivisorReg3 = 0x4B;   // fan 3 bits 7..6

}  // namespace

void ReadAsus(ChipEntry& chip) {
  std::size_t v = 0;
  for (const VoltReg& r : kCommonVolts) chip.Volts[++v] = ToVolts(r.formula, ChipRegRead(chip, r.reg));
  for (const NegativeRails& rails : kNegativeRails) {
    if (rails.kind != chip.Kind) continue;
    for (const VoltReg& r : rails.volts) chip.Volts[++v] = ToVolts(r.formula, ChipRegRead(chip, r.reg));
  }

  chip.Temps[1] = SignedTemp(ChipRegRead(chip, kTempReg));

  const auto d12 = static_cast<unsigned>(ChipRegRead(chip, kDivisorReg12));
  const auto d3 = static_cast<unsigned>(ChipRegRead(chip, kDivisorReg3));
  const unsigned codes[] = {(d12 >> 4) & 3u, (d12 >> 6) & 3u, (d3 >> 6) & 3u};
  for (std::size_t f = 0; f < std::size(kFanCountRegs); ++f) {
    chip.Fans[f + 1] = FanRpm(RawWord(ChipRegRead(chip, kFanCountRegs[f])), DivisorOfCode(codes[f]));
  }
}
