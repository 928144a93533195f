// SPDX-License-Identifier: Apache-2.0
#include "emulator/chips/family.h"
#include "emulator/chips/formulas.h"

// ITE IT8712F and IT8705 on the ISA pair: ITE's vendor id 0x90 in register
// 0x58 on both, 0x12 in 0x5B on the IT8712F and 0x00 on the IT8705; no banks. One voltage (0x28),
// temperatures in 0x29..0x2B, fan counts in 0x0D..0x0F with their divisors in 0x0B.
namespace emulator::chips {
namespace {

constexpr VoltChannel kVolts[] = {{R(0x28), kDirect16mV}};
constexpr TempChannel kTemps[] = {{R(0x29)}, {R(0x2A)}, {R(0x2B)}};

constexpr DivField kFan3Div = [] {
  DivField d;
  d.low = R(0x0B);
  d.shift = 6;
  d.eightOrTwo = true;
  return d;
}();
constexpr DivField Div3Bits(std::uint8_t shift) {
  DivField d;
  d.low = R(0x0B);
  d.shift = shift;
  d.width = 3;
  return d;
}
constexpr FanChannel kFans[] = {{R(0x0D), Div3Bits(0)}, {R(0x0E), Div3Bits(3)}, {R(0x0F), kFan3Div}};

// Divisor 2 for every fan.
constexpr RegInit kInit8712[] = {{R(0x5B), 0x12}, {R(0x58), 0x90}, {R(0x0B), 0x09}};
constexpr RegInit kInit8705[] = {{R(0x5B), 0x00}, {R(0x58), 0x90}, {R(0x0B), 0x09}};

}  // namespace

constexpr SensorChipModel kIt8712f{"IT8712F", false, 0, kVolts, kTemps, kFans, {}, kInit8712};
constexpr SensorChipModel kIt8705{"IT8705", false, 0, kVolts, kTemps, kFans, {}, kInit8705};

}  // namespace emulator::chips
