// Readout of the Winbond family (and the AS99127F rev2 that answers like one on
// the ISA pair): register maps per chip id, read by one loop.
#include <array>
#include <span>

#include "hardware/chipkind.h"
#include "hardware/conversions.h"
#include "hardware/readout.h"

namespace {

// Voltage formulas of the family.
constexpr VoltFormula kA = Scaled(0.016);
constexpr VoltFormula kB = Scaled(0.016, 0.2631);
constexpr VoltFormula kC = Scaled(0.016, 0.5952);
constexpr VoltFormula kD = Scaled(0.016, 0.6);
constexpr VoltFormula kE = Scaled(0.016, 0.66);
constexpr VoltFormula kF = {0.016, 0.0, 0.2876, false, 0.0, true};
constexpr VoltFormula kG = {0.016, 0.0, 0.6644, false, 0.0, true};
constexpr VoltFormula kH = {0.016, 2.8998, 0.1945, false, 0.0, false};
constexpr VoltFormula kI = {0.016, 2.45448, 0.3182, false, 0.0, false};
constexpr VoltFormula kJ = {0.016, 2.8998, 1.0, false, -0.8055, false};
constexpr VoltFormula kK = Scaled(0.008);
constexpr VoltFormula kL = Scaled(0.008, 0.5);
constexpr VoltFormula kM = Scaled(0.008, 0.1515);

struct VoltReg {
  std::uint8_t reg;
  bool bank5;  // one of 0x50..0x5F of bank 5
  VoltFormula formula;
};

// Volts[1], [2], ... in this order; bank-0 registers first.
constexpr VoltReg kW83781DVolts[] = {{0x20, false, kA}, {0x21, false, kA}, {0x22, false, kA},
                                     {0x23, false, kB}, {0x24, false, kB}, {0x25, false, kF},
                                     {0x26, false, kG}};
constexpr VoltReg kW83627HFVolts[] = {{0x20, false, kA}, {0x21, false, kA}, {0x22, false, kA},
                                      {0x23, false, kC}, {0x24, false, kB}, {0x25, false, kH},
                                      {0x26, false, kI}, {0x50, true, kE},  {0x51, true, kA}};
constexpr VoltReg kW83782DVolts[] = {{0x20, false, kA}, {0x21, false, kA}, {0x22, false, kA},
                                     {0x23, false, kC}, {0x24, false, kB}, {0x25, false, kH},
                                     {0x26, false, kI}, {0x50, true, kC},  {0x51, true, kA}};
constexpr VoltReg kW83783SVolts[] = {{0x20, false, kA}, {0x22, false, kA}, {0x23, false, kC},
                                     {0x24, false, kB}, {0x25, false, kH}, {0x26, false, kI}};
constexpr VoltReg kW83697HFVolts[] = {{0x20, false, kA}, {0x22, false, kA}, {0x23, false, kC},
                                      {0x24, false, kB}, {0x25, false, kH}, {0x26, false, kI},
                                      {0x50, true, kE},  {0x51, true, kA}};
constexpr VoltReg kW83637HFVolts[] = {{0x20, false, kA}, {0x22, false, kA}, {0x23, false, kD},
                                      {0x21, false, kB}, {0x24, false, kJ}, {0x50, true, kD},
                                      {0x51, true, kA}};
constexpr VoltReg kW83627THFVolts[] = {
    {0x20, false, kA}, {0x22, false, kA}, {0x50, true, kD}, {0x51, true, kA}};
constexpr VoltReg kW83627EHFVolts[] = {
    {0x20, false, kK}, {0x23, false, kL}, {0x21, false, kM}, {0x50, true, kL}, {0x51, true, kL}};
constexpr VoltReg kOtherVolts[] = {{0x20, false, kA}, {0x22, false, kA}};

// Divisor code of one fan: two bits of `lowReg` at `lowShift`, and, when
// `highReg` is not 0, bit `highBit` of `highReg` as code bit 2.
struct DivisorBits {
  std::uint8_t fan;
  std::uint8_t lowReg;
  std::uint8_t lowShift;
  std::uint8_t highReg;
  std::uint8_t highBit;
};

constexpr DivisorBits kW83781DDivisors[] = {{1, 0x47, 4, 0, 0}, {2, 0x47, 6, 0, 0}, {3, 0x4B, 6, 0, 0}};
constexpr DivisorBits kW83697HFDivisors[] = {{1, 0x47, 4, 0x5D, 5}, {2, 0x47, 6, 0x5D, 6}};
constexpr DivisorBits kThreeFanDivisors[] = {
    {1, 0x47, 4, 0x5D, 5}, {2, 0x47, 6, 0x5D, 6}, {3, 0x4B, 6, 0x5D, 7}};
constexpr DivisorBits kW83627EHFDivisors[] = {{1, 0x47, 4, 0x5D, 5},
                                              {2, 0x47, 6, 0x5D, 6},
                                              {3, 0x4B, 6, 0x5D, 7},
                                              {4, 0x59, 0, 0x4C, 7},
                                              {5, 0x59, 2, 0x59, 7}};

struct WinbondMap {
  std::uint8_t kind;
  std::span<const VoltReg> volts;
  bool temp3;  // Temps[3] from register 0x50 of bank 2
  std::span<const DivisorBits> divisors;
  bool fans45;  // Fans[4] from 0x3E and Fans[5] from bank 5 0x53; ends on bank 5
};

constexpr WinbondMap kMaps[] = {
    {chip_kind::kW83781D, kW83781DVolts, true, kW83781DDivisors, false},
    {chip_kind::kW83627HF, kW83627HFVolts, true, kThreeFanDivisors, false},
    {chip_kind::kW83782D, kW83782DVolts, true, kThreeFanDivisors, false},
    {chip_kind::kW83783S, kW83783SVolts, false, kThreeFanDivisors, false},
    {chip_kind::kW83697HF, kW83697HFVolts, false, kW83697HFDivisors, false},
    {chip_kind::kW83637HF, kW83637HFVolts, true, kThreeFanDivisors, false},
    {chip_kind::kW83627THF, kW83627THFVolts, true, kThreeFanDivisors, false},
    {chip_kind::kW83627EHF, kW83627EHFVolts, true, kW83627EHFDivisors, true},
};
// Any other id below 0x00FF (the AS99127F rev2 on the ISA pair).
constexpr WinbondMap kOtherMap = {0, kOtherVolts, false, {}, false};

const WinbondMap& MapOfKind(std::uint16_t kind) {
  for (const WinbondMap& m : kMaps) {
    if (m.kind == kind) return m;
  }
  return kOtherMap;
}

constexpr std::uint8_t kBank0 = 0x00;
constexpr std::uint8_t kBank1 = 0x01;
constexpr std::uint8_t kBank2 = 0x02;
constexpr std::uint8_t kBank5 = 0x05;
constexpr std::uint8_t kConfigReg5D = 0x5D;  // bank 0: divisor bits 7..5; bit 0 set on every refresh
constexpr std::uint8_t kBankedTempReg = 0x50;
constexpr std::uint8_t kTemp1Reg = 0x27;
constexpr std::uint8_t kFanCountRegs[] = {0x28, 0x29, 0x2A};
constexpr std::uint8_t kFan4CountReg = 0x3E;
constexpr std::uint8_t kFan5CountRegBank5 = 0x53;
constexpr unsigned kStartCode = 2;  // divisor 4 until a register says otherwise

// Registers read once each, in the order first asked for.
class RegisterCache {
 public:
  explicit RegisterCache(const ChipEntry& chip) : chip_(chip) {}
  int Get(std::uint8_t reg) {
    if (!have_[reg]) {
      value_[reg] = ChipRegRead(chip_, reg);
      have_[reg] = true;
    }
    return value_[reg];
  }

 private:
  const ChipEntry& chip_;
  std::array<int, 256> value_{};
  std::array<bool, 256> have_{};
};

unsigned CodeOf(const DivisorBits& d, RegisterCache& regs) {
  unsigned code = (static_cast<unsigned>(regs.Get(d.lowReg)) >> d.lowShift) & 3u;
  if (d.highReg != 0 && ((static_cast<unsigned>(regs.Get(d.highReg)) >> d.highBit) & 1u) != 0) code |= 4u;
  return code;
}

// Fan 1 and fan 2 divisor codes of ReadWinbondBasic: 0x47 with 0x5D bits 5 and 6.
constexpr DivisorBits kBasicDivisors[] = {{1, 0x47, 4, 0x5D, 5}, {2, 0x47, 6, 0x5D, 6}};

}  // namespace

void ReadWinbond(ChipEntry& chip) {
  const WinbondMap& map = MapOfKind(chip.Kind);

  ChipRegWrite(chip, kWinbondBankReg, kBank0);
  const int config = ChipRegRead(chip, kConfigReg5D);
  ChipRegWrite(chip, kConfigReg5D, static_cast<std::uint8_t>(config | 0x01));

  std::size_t v = 0;
  bool onBank5 = false;
  for (const VoltReg& r : map.volts) {
    if (r.bank5 && !onBank5) {
      ChipRegWrite(chip, kWinbondBankReg, kBank5);
      onBank5 = true;
    }
    chip.Volts[++v] = ToVolts(r.formula, ChipRegRead(chip, r.reg));
  }
  if (!onBank5) ChipRegWrite(chip, kWinbondBankReg, kBank5);
  chip.Volts[v + 1] = 0;

  chip.Temps[1] = SignedTemp(ChipRegRead(chip, kTemp1Reg));
  ChipRegWrite(chip, kWinbondBankReg, kBank1);
  chip.Temps[2] = SignedTemp(ChipRegRead(chip, kBankedTempReg));
  std::size_t t = 2;
  if (map.temp3) {
    ChipRegWrite(chip, kWinbondBankReg, kBank2);
    chip.Temps[++t] = SignedTemp(ChipRegRead(chip, kBankedTempReg));
  }
  chip.Temps[t + 1] = 0;
  ChipRegWrite(chip, kWinbondBankReg, kBank0);

  std::array<unsigned, 6> code{};
  code.fill(kStartCode);
  RegisterCache regs(chip);
  for (const DivisorBits& d : map.divisors) code[d.fan] = CodeOf(d, regs);

  for (std::size_t f = 0; f < std::size(kFanCountRegs); ++f) {
    chip.Fans[f + 1] = FanRpm(RawWord(ChipRegRead(chip, kFanCountRegs[f])), DivisorOfCode(code[f + 1]));
  }
  if (map.fans45) {
    chip.Fans[4] = FanRpm(RawWord(ChipRegRead(chip, kFan4CountReg)), DivisorOfCode(code[4]));
    ChipRegWrite(chip, kWinbondBankReg, kBank5);
    chip.Fans[5] = FanRpm(RawWord(ChipRegRead(chip, kFan5CountRegBank5)), DivisorOfCode(code[5]));
  }
}

void ReadWinbondBasic(ChipEntry& chip) {
  chip.Temps[1] = SignedTemp(ChipRegRead(chip, kTemp1Reg));
  ChipRegWrite(chip, kWinbondBankReg, kBank1);
  chip.Temps[2] = SignedTemp(ChipRegRead(chip, kBankedTempReg));
  ChipRegWrite(chip, kWinbondBankReg, kBank0);

  std::array<unsigned, 3> code{};
  RegisterCache regs(chip);
  for (const DivisorBits& d : kBasicDivisors) code[d.fan] = CodeOf(d, regs);
  chip.Fans[1] = FanRpm(RawWord(ChipRegRead(chip, kFanCountRegs[0])), DivisorOfCode(code[1]));
  chip.Fans[2] = FanRpm(RawWord(ChipRegRead(chip, kFanCountRegs[1])), DivisorOfCode(code[2]));
}
