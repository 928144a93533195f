// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "emulator/sensor_chip.h"

// Building blocks shared by the chip descriptions: the voltage scales of the
// inputs (value = scale * raw + offset, named by what they measure) and the
// usual divisor fields.
namespace emulator::chips {

inline constexpr Affine kDirect16mV{0.016, 0};
inline constexpr Affine k12VRail{0.016 / 0.2631, 0};
inline constexpr Affine k5VRail{0.016 / 0.5952, 0};
inline constexpr Affine k5VRailDiv60{0.016 / 0.6, 0};
inline constexpr Affine k5VStandbyRail{0.016 / 0.66, 0};
inline constexpr Affine kMinus12VInverting{-0.016 / 0.2876, 0};
inline constexpr Affine kMinus5VInverting{-0.016 / 0.6644, 0};
inline constexpr Affine kMinus12VRail{0.016 / 0.1945, -2.8998 / 0.1945};
inline constexpr Affine kMinus5VRail{0.016 / 0.3182, -2.45448 / 0.3182};
inline constexpr Affine kMinus12VOffset{0.016, -2.8998 - 0.8055};
inline constexpr Affine kDirect8mV{0.008, 0};
inline constexpr Affine kHalfDivider8mV{0.008 / 0.5, 0};
inline constexpr Affine k12VRail8mV{0.008 / 0.1515, 0};

constexpr RegRef R(std::uint8_t reg) {
  return {0, reg};
}
constexpr RegRef R(std::uint8_t bank, std::uint8_t reg) {
  return {bank, reg};
}

// A two-bit divisor code at reg bits shift+1..shift.
constexpr DivField Div2(std::uint8_t reg, std::uint8_t shift) {
  DivField d;
  d.low = R(reg);
  d.shift = shift;
  d.width = 2;
  return d;
}

// A three-bit code: two bits at reg plus code bit 2 in bit highBit of highReg.
constexpr DivField Div3(RegRef low, std::uint8_t shift, RegRef high, std::uint8_t highBit) {
  DivField d;
  d.low = low;
  d.shift = shift;
  d.width = 2;
  d.hasHigh = true;
  d.high = high;
  d.highBit = highBit;
  return d;
}

constexpr DivField DivFixed(std::uint8_t code) {
  DivField d;
  d.fixedCode = code;
  return d;
}

// The Winbond fan divisors: fans 1 and 2 in 0x47, fan 3 in 0x4B, code bit 2 in
// bank-0 register 0x5D bits 5, 6 and 7.
inline constexpr DivField kWbFan1Div = Div3(R(0x47), 4, R(0, 0x5D), 5);
inline constexpr DivField kWbFan2Div = Div3(R(0x47), 6, R(0, 0x5D), 6);
inline constexpr DivField kWbFan3Div = Div3(R(0x4B), 6, R(0, 0x5D), 7);

}  // namespace emulator::chips
