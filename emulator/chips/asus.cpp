// SPDX-License-Identifier: Apache-2.0
#include "emulator/chips/family.h"
#include "emulator/chips/formulas.h"

// ASUS AS99127F (rev1 with vendor id 0x12C3, rev2 with the Winbond vendor id
// 0x5CA3) and ASB100 (vendor id 0x0694), all with chip id 0x31. Their
// voltages carry the ASUS scalings; rev2 answers like a Winbond chip as well
// (banks, temperatures 2 and 3 in banks 1 and 2).
namespace emulator::chips {
namespace {

constexpr Affine kTimes168{0.016 * 1.68, 0};
constexpr Affine kTimes38{0.016 * 3.8, 0};
constexpr Affine kNeg397{-0.016 * 3.97, 0};
constexpr Affine kNeg166{-0.016 * 1.66, 0};
constexpr Affine kNeg1503{-0.016 * 1.503, 0};
// (r * 0.016 - 3.6) * k + 3.6
constexpr Affine Rev2(double k) {
  return {0.016 * k, -3.6 * k + 3.6};
}

constexpr VoltChannel kVoltsRev1[] = {{R(0x20), kDirect16mV}, {R(0x21), kDirect16mV}, {R(0x22), kDirect16mV},
                                      {R(0x23), kTimes168},   {R(0x24), kTimes38},    {R(0x25), kNeg397},
                                      {R(0x26), kNeg1503}};
constexpr VoltChannel kVoltsAsb[] = {{R(0x20), kDirect16mV}, {R(0x21), kDirect16mV}, {R(0x22), kDirect16mV},
                                     {R(0x23), kTimes168},   {R(0x24), kTimes38},    {R(0x25), kNeg397},
                                     {R(0x26), kNeg166}};
constexpr VoltChannel kVoltsRev2[] = {{R(0x20), kDirect16mV}, {R(0x21), kDirect16mV}, {R(0x22), kDirect16mV},
                                      {R(0x23), kTimes168},   {R(0x24), kTimes38},    {R(0x25), Rev2(5.14)},
                                      {R(0x26), Rev2(3.14)}};

constexpr TempChannel kTemps1[] = {{R(0x27)}};
constexpr TempChannel kTempsRev2[] = {{R(0x27)}, {R(1, 0x50)}, {R(2, 0x50)}};

constexpr FanChannel kFans[] = {{R(0x28), Div2(0x47, 4)}, {R(0x29), Div2(0x47, 6)}, {R(0x2A), Div2(0x4B, 6)}};

// Divisor 4 (code 2) on every fan: the divisor a Winbond readout assumes for
// a chip it reads with id 0x31.
constexpr RegInit kInit[] = {{R(0, 0x58), 0x31}, {R(0x47), 0xA0}, {R(0x4B), 0x80}};

}  // namespace

constexpr SensorChipModel kAs99127fRev1{"AS99127F rev1", true, 0x12C3, kVoltsRev1, kTemps1, kFans, {}, kInit};
constexpr SensorChipModel kAs99127fRev2{"AS99127F rev2", true,  0x5CA3, kVoltsRev2,
                                        kTempsRev2,      kFans, {},     kInit};
constexpr SensorChipModel kAsb100{"ASB100", true, 0x0694, kVoltsAsb, kTemps1, kFans, {}, kInit};

}  // namespace emulator::chips
