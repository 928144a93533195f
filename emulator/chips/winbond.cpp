// SPDX-License-Identifier: Apache-2.0
#include "emulator/chips/family.h"
#include "emulator/chips/formulas.h"

// Winbond W83781D, W83782D, W83783S, W83627HF, W83627THF, W83627EHF, W83637HF,
// W83697HF, and a Winbond part with an id the monitor does not list.
// Vendor id 0x5CA3 through 0x4E/0x4F, chip id in bank-0 register 0x58,
// voltages in 0x20..0x26 and bank 5, temperatures in 0x27, bank 1 and bank 2,
// fan counts in 0x28..0x2A.
namespace emulator::chips {
namespace {

constexpr std::uint16_t kWinbondVendor = 0x5CA3;

constexpr TempChannel kTemps3[] = {{R(0x27)}, {R(1, 0x50)}, {R(2, 0x50)}};
constexpr TempChannel kTemps2[] = {{R(0x27)}, {R(1, 0x50)}};

constexpr FanChannel kFans3[] = {{R(0x28), kWbFan1Div}, {R(0x29), kWbFan2Div}, {R(0x2A), kWbFan3Div}};
constexpr FanChannel kFans781[] = {
    {R(0x28), Div2(0x47, 4)}, {R(0x29), Div2(0x47, 6)}, {R(0x2A), Div2(0x4B, 6)}};
// The W83697HF has two fans; a third count register is read with divisor 4.
constexpr FanChannel kFans697[] = {{R(0x28), kWbFan1Div}, {R(0x29), kWbFan2Div}, {R(0x2A), DivFixed(2)}};
constexpr FanChannel kFans2[] = {{R(0x28), kWbFan1Div}, {R(0x29), kWbFan2Div}};
// Fan 4's count is in 0x3F (0x3E holds its low limit).
constexpr FanChannel kFansEhf[] = {
    {R(0x28), kWbFan1Div},
    {R(0x29), kWbFan2Div},
    {R(0x2A), kWbFan3Div},
    {R(0x3F), Div3(R(0, 0x59), 0, R(0x4C), 7)},
    {R(5, 0x53), Div3(R(0, 0x59), 2, R(0, 0x59), 7)},
};

constexpr RegRef kPwm5A5B[] = {R(0, 0x5A), R(0, 0x5B)};
constexpr RegRef kPwm782[] = {R(0, 0x5A), R(0, 0x5B), R(0, 0x5E)};
constexpr RegRef kPwm0103[] = {R(0x01), R(0x03), R(0x11)};
constexpr RegRef kPwmEhf[] = {R(0x01), R(0x03), R(0x11), R(0x61)};

// Chip id, and fan divisor 2 (code 1) for every fan as after power-on.
constexpr RegInit Id(std::uint8_t id) {
  return {R(0, 0x58), id};
}
constexpr RegInit kDiv2Fans12{R(0x47), 0x50};
constexpr RegInit kDiv2Fan3{R(0x4B), 0x40};
constexpr RegInit kDiv2Fans45{R(0, 0x59), 0x05};

constexpr RegInit kInit781[] = {Id(0x10), kDiv2Fans12, kDiv2Fan3};
constexpr RegInit kInit627[] = {Id(0x21), kDiv2Fans12, kDiv2Fan3};
constexpr RegInit kInit782[] = {Id(0x30), kDiv2Fans12, kDiv2Fan3};
constexpr RegInit kInit783[] = {Id(0x40), kDiv2Fans12, kDiv2Fan3};
constexpr RegInit kInit697[] = {Id(0x60), kDiv2Fans12};
constexpr RegInit kInit637[] = {Id(0x80), kDiv2Fans12, kDiv2Fan3};
constexpr RegInit kInitThf[] = {Id(0x90), kDiv2Fans12, kDiv2Fan3};
constexpr RegInit kInitEhf[] = {Id(0xA1), kDiv2Fans12, kDiv2Fan3, kDiv2Fans45};
constexpr RegInit kInitUnknown[] = {Id(0x70), kDiv2Fans12};

constexpr VoltChannel kVolts781[] = {
    {R(0x20), kDirect16mV}, {R(0x21), kDirect16mV},        {R(0x22), kDirect16mV},      {R(0x23), k12VRail},
    {R(0x24), k12VRail},    {R(0x25), kMinus12VInverting}, {R(0x26), kMinus5VInverting}};
constexpr VoltChannel kVolts627[] = {
    {R(0x20), kDirect16mV},  {R(0x21), kDirect16mV},       {R(0x22), kDirect16mV},
    {R(0x23), k5VRail},      {R(0x24), k12VRail},          {R(0x25), kMinus12VRail},
    {R(0x26), kMinus5VRail}, {R(5, 0x50), k5VStandbyRail}, {R(5, 0x51), kDirect16mV}};
constexpr VoltChannel kVolts782[] = {
    {R(0x20), kDirect16mV},  {R(0x21), kDirect16mV}, {R(0x22), kDirect16mV},
    {R(0x23), k5VRail},      {R(0x24), k12VRail},    {R(0x25), kMinus12VRail},
    {R(0x26), kMinus5VRail}, {R(5, 0x50), k5VRail},  {R(5, 0x51), kDirect16mV}};
constexpr VoltChannel kVolts783[] = {{R(0x20), kDirect16mV},   {R(0x22), kDirect16mV},
                                     {R(0x23), k5VRail},       {R(0x24), k12VRail},
                                     {R(0x25), kMinus12VRail}, {R(0x26), kMinus5VRail}};
constexpr VoltChannel kVolts697[] = {{R(0x20), kDirect16mV},       {R(0x22), kDirect16mV},
                                     {R(0x23), k5VRail},           {R(0x24), k12VRail},
                                     {R(0x25), kMinus12VRail},     {R(0x26), kMinus5VRail},
                                     {R(5, 0x50), k5VStandbyRail}, {R(5, 0x51), kDirect16mV}};
constexpr VoltChannel kVolts637[] = {
    {R(0x20), kDirect16mV},     {R(0x22), kDirect16mV},     {R(0x23), k5VRailDiv60},  {R(0x21), k12VRail},
    {R(0x24), kMinus12VOffset}, {R(5, 0x50), k5VRailDiv60}, {R(5, 0x51), kDirect16mV}};
constexpr VoltChannel kVoltsThf[] = {
    {R(0x20), kDirect16mV}, {R(0x22), kDirect16mV}, {R(5, 0x50), k5VRailDiv60}, {R(5, 0x51), kDirect16mV}};
constexpr VoltChannel kVoltsEhf[] = {{R(0x20), kDirect8mV},
                                     {R(0x23), kHalfDivider8mV},
                                     {R(0x21), k12VRail8mV},
                                     {R(5, 0x50), kHalfDivider8mV},
                                     {R(5, 0x51), kHalfDivider8mV}};

}  // namespace

constexpr SensorChipModel kW83781D{"W83781D", true, kWinbondVendor, kVolts781, kTemps3,
                                   kFans781,  {},   kInit781};
constexpr SensorChipModel kW83627HF{"W83627HF", true,   kWinbondVendor, kVolts627,
                                    kTemps3,    kFans3, kPwm5A5B,       kInit627};
constexpr SensorChipModel kW83782D{"W83782D", true,   kWinbondVendor, kVolts782,
                                   kTemps3,   kFans3, kPwm782,        kInit782};
constexpr SensorChipModel kW83783S{"W83783S", true,   kWinbondVendor, kVolts783,
                                   kTemps2,   kFans3, kPwm5A5B,       kInit783};
constexpr SensorChipModel kW83697HF{"W83697HF", true,     kWinbondVendor, kVolts697,
                                    kTemps2,    kFans697, kPwm5A5B,       kInit697};
constexpr SensorChipModel kW83637HF{"W83637HF", true,   kWinbondVendor, kVolts637,
                                    kTemps3,    kFans3, kPwm0103,       kInit637};
constexpr SensorChipModel kW83627THF{"W83627THF", true,   kWinbondVendor, kVoltsThf,
                                     kTemps3,     kFans3, kPwm0103,       kInitThf};
constexpr SensorChipModel kW83627EHF{"W83627EHF", true,     kWinbondVendor, kVoltsEhf,
                                     kTemps3,     kFansEhf, kPwmEhf,        kInitEhf};
constexpr SensorChipModel kWinbondUnknown{"WinbondUnknown", true, kWinbondVendor, {}, kTemps2,
                                          kFans2,           {},   kInitUnknown};

}  // namespace emulator::chips
