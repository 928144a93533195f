// SPDX-License-Identifier: Apache-2.0
// Every supported chip model, one row each, one table per family.
#include <array>

#include "hardware/chipkind.h"
#include "hardware/family_readouts.h"

namespace {

using Coding = FanDivisor::Coding;

// Voltage scales, named by what they measure. r is the raw register byte.
constexpr VoltFormula kDirect16mV = Scaled(0.016);                                  // r * 0.016
constexpr VoltFormula k12VRail = Scaled(0.016, 0.2631);                             // r * 0.016 / 0.2631
constexpr VoltFormula k5VRail = Scaled(0.016, 0.5952);                              // r * 0.016 / 0.5952
constexpr VoltFormula k5VRailDiv60 = Scaled(0.016, 0.6);                            // r * 0.016 / 0.6
constexpr VoltFormula k5VStandbyRail = Scaled(0.016, 0.66);                         // r * 0.016 / 0.66
constexpr VoltFormula kMinus12VInverting = {0.016, 0.0, 0.2876, false, 0.0, true};  // -(r * 0.016 / 0.2876)
constexpr VoltFormula kMinus5VInverting = {0.016, 0.0, 0.6644, false, 0.0, true};   // -(r * 0.016 / 0.6644)
constexpr VoltFormula kMinus12VRail = {0.016, 2.8998, 0.1945,
                                       false, 0.0,    false};  // (r * 0.016 - 2.8998) / 0.1945
constexpr VoltFormula kMinus5VRail = {0.016, 2.45448, 0.3182,
                                      false, 0.0,     false};  // (r * 0.016 - 2.45448) / 0.3182
constexpr VoltFormula kMinus12VOffset = {0.016, 2.8998,  1.0,
                                         false, -0.8055, false};  // r * 0.016 - 2.8998 - 0.8055
constexpr VoltFormula kDirect8mV = Scaled(0.008);                 // r * 0.008
constexpr VoltFormula kHalfDivider8mV = Scaled(0.008, 0.5);       // r * 0.008 / 0.5
constexpr VoltFormula k12VRail8mV = Scaled(0.008, 0.1515);        // r * 0.008 / 0.1515
constexpr VoltFormula kAsus5V = Times(0.016, 1.68);
constexpr VoltFormula kAsus12V = Times(0.016, 3.8);
constexpr VoltFormula kAsusMinus12V = Times(0.016, 3.97, true);
constexpr VoltFormula kAsusMinus5V = Times(0.016, 1.503, true);
constexpr VoltFormula kAsbMinus5V = Times(0.016, 1.66, true);
// (r * 0.016 - 3.6) * factor + 3.6: the rev2's negative rails.
constexpr VoltFormula AroundThreeSix(double factor) {
  return {0.016, 3.6, factor, true, 3.6, false};
}
constexpr VoltFormula kLm87Input2V5 = Scaled(0.013);
constexpr VoltFormula kLm87Input5V = Scaled(0.026);
constexpr VoltFormula kLm87Input12V = Scaled(0.0625);

constexpr ChipReg Bank5(std::uint8_t reg) {
  return {reg, 5};
}

// A divisor code of `width` bits at reg bits shift.., and code bit 2 in bit
// highBit of highReg when one is named.
constexpr FanDivisor Code(std::uint8_t reg, std::uint8_t shift, std::uint8_t highReg = 0,
                          std::uint8_t highBit = 0, std::uint8_t width = 2) {
  return {.coding = Coding::kCode,
          .reg = reg,
          .shift = shift,
          .width = width,
          .highReg = highReg,
          .highBit = highBit};
}

// --- Winbond (vendor id 0x5CA3; the kind is the chip id of register 0x58) ---

// Group W9; its last two bindings (+5VSB, +VBAT) are left out for the W83781D.
constexpr DefaultBinding kW9[] = {
    {kSlotCpu, 2},    {kSlotSys, 1},    {kSlotAux, 3},    {kSlotVCoreA, 1},   {kSlotVCoreB, 2},
    {kSlot3V3, 3},    {kSlot5V, 4},     {kSlot12V, 5},    {kSlotMinus12V, 6}, {kSlotMinus5V, 7},
    {kSlotCpuFan, 1}, {kSlotSysFan, 2}, {kSlotAuxFan, 3}, {kSlot5VSB, 8},     {kSlotVBat, 9},
};
constexpr std::span<const DefaultBinding> kW9NoStandby = std::span<const DefaultBinding>(kW9).first(13);

// Group AS99127F: Cpu and Aux stay unbound.
constexpr DefaultBinding kAs99127fBindings[] = {
    {kSlotSys, 1},    {kSlotVCoreA, 1}, {kSlotVCoreB, 2},   {kSlot3V3, 3},
    {kSlot5V, 4},     {kSlot12V, 5},    {kSlotMinus12V, 6}, {kSlotMinus5V, 7},
    {kSlotCpuFan, 1}, {kSlotSysFan, 2}, {kSlotAuxFan, 3},
};
constexpr DefaultBinding kW83783SBindings[] = {
    {kSlotCpu, 2},    {kSlotSys, 1},    {kSlotVCoreA, 1},   {kSlot3V3, 2},
    {kSlot5V, 3},     {kSlot12V, 4},    {kSlotMinus12V, 5}, {kSlotMinus5V, 6},
    {kSlotCpuFan, 1}, {kSlotSysFan, 2}, {kSlotAuxFan, 3},
};
constexpr DefaultBinding kW83697HFBindings[] = {
    {kSlotCpu, 2},  {kSlotSys, 1},  {kSlotVCoreA, 1},   {kSlot3V3, 2},
    {kSlot5V, 3},   {kSlot12V, 4},  {kSlotMinus12V, 5}, {kSlotMinus5V, 6},
    {kSlot5VSB, 7}, {kSlotVBat, 8}, {kSlotCpuFan, 1},   {kSlotSysFan, 2},
};
constexpr DefaultBinding kW83627THFBindings[] = {
    {kSlotCpu, 2},      {kSlotSys, 1},  {kSlotAux, 3},  {kSlotVCoreA, 1}, {kSlot3V3, 2},    {kSlot5V, 3},
    {kSlotMinus12V, 4}, {kSlot5VSB, 5}, {kSlotVBat, 6}, {kSlotCpuFan, 1}, {kSlotSysFan, 2}, {kSlotAuxFan, 3},
};
// Sensor 2 is the 3.3 V input (0x23), sensor 3 the 12 V one (0x21).
constexpr DefaultBinding kW83627EHFBindings[] = {
    {kSlotCpu, 2},    {kSlotSys, 1},     {kSlotAux, 3},     {kSlotVCoreA, 1}, {kSlot3V3, 2},
    {kSlot12V, 3},    {kSlot5VSB, 4},    {kSlotVBat, 5},    {kSlotCpuFan, 1}, {kSlotSysFan, 2},
    {kSlotAuxFan, 3}, {kSlotCpuFan2, 4}, {kSlotSysFan2, 5},
};
// Sensor 2 is a direct input (0x22, 3.3 V), 3 the 5 V one (0x23), 4 the 12 V one (0x21).
constexpr DefaultBinding kW83637HFBindings[] = {
    {kSlotCpu, 2},    {kSlotSys, 1},    {kSlotAux, 3},      {kSlotVCoreA, 1}, {kSlot3V3, 2},
    {kSlot5V, 3},     {kSlot12V, 4},    {kSlotMinus12V, 5}, {kSlot5VSB, 6},   {kSlotVBat, 7},
    {kSlotCpuFan, 1}, {kSlotSysFan, 2}, {kSlotAuxFan, 3},
};

constexpr VoltInput kW83781DVolts[] = {
    {{0x20}, kDirect16mV}, {{0x21}, kDirect16mV},        {{0x22}, kDirect16mV},      {{0x23}, k12VRail},
    {{0x24}, k12VRail},    {{0x25}, kMinus12VInverting}, {{0x26}, kMinus5VInverting}};
constexpr VoltInput kW83627HFVolts[] = {
    {{0x20}, kDirect16mV},     {{0x21}, kDirect16mV},   {{0x22}, kDirect16mV},  {{0x23}, k5VRail},
    {{0x24}, k12VRail},        {{0x25}, kMinus12VRail}, {{0x26}, kMinus5VRail}, {Bank5(0x50), k5VStandbyRail},
    {Bank5(0x51), kDirect16mV}};
constexpr VoltInput kW83782DVolts[] = {
    {{0x20}, kDirect16mV},  {{0x21}, kDirect16mV},  {{0x22}, kDirect16mV},
    {{0x23}, k5VRail},      {{0x24}, k12VRail},     {{0x25}, kMinus12VRail},
    {{0x26}, kMinus5VRail}, {Bank5(0x50), k5VRail}, {Bank5(0x51), kDirect16mV}};
constexpr VoltInput kW83783SVolts[] = {{{0x20}, kDirect16mV},   {{0x22}, kDirect16mV},
                                       {{0x23}, k5VRail},       {{0x24}, k12VRail},
                                       {{0x25}, kMinus12VRail}, {{0x26}, kMinus5VRail}};
constexpr VoltInput kW83697HFVolts[] = {{{0x20}, kDirect16mV},
                                        {{0x22}, kDirect16mV},
                                        {{0x23}, k5VRail},
                                        {{0x24}, k12VRail},
                                        {{0x25}, kMinus12VRail},
                                        {{0x26}, kMinus5VRail},
                                        {Bank5(0x50), k5VStandbyRail},
                                        {Bank5(0x51), kDirect16mV}};
constexpr VoltInput kW83637HFVolts[] = {
    {{0x20}, kDirect16mV},     {{0x22}, kDirect16mV},       {{0x23}, k5VRailDiv60},    {{0x21}, k12VRail},
    {{0x24}, kMinus12VOffset}, {Bank5(0x50), k5VRailDiv60}, {Bank5(0x51), kDirect16mV}};
constexpr VoltInput kW83627THFVolts[] = {
    {{0x20}, kDirect16mV}, {{0x22}, kDirect16mV}, {Bank5(0x50), k5VRailDiv60}, {Bank5(0x51), kDirect16mV}};
constexpr VoltInput kW83627EHFVolts[] = {{{0x20}, kDirect8mV},
                                         {{0x23}, kHalfDivider8mV},
                                         {{0x21}, k12VRail8mV},
                                         {Bank5(0x50), kHalfDivider8mV},
                                         {Bank5(0x51), kHalfDivider8mV}};
constexpr VoltInput kAs99127fIsaVolts[] = {{{0x20}, kDirect16mV}, {{0x22}, kDirect16mV}};

// Temperature 1 in 0x27, 2 and 3 in 0x50 of banks 1 and 2.
constexpr TempInput kWinbondTemps[] = {{{0x27}}, {{0x50, 1}}, {{0x50, 2}}};
constexpr std::span<const TempInput> kWinbondTemps2 = std::span<const TempInput>(kWinbondTemps).first(2);

// Fans 1 and 2 in 0x47, fan 3 in 0x4B, code bit 2 in 0x5D bits 5, 6 and 7.
constexpr FanInput kWinbondFans[] = {
    {{0x28}, Code(0x47, 4, 0x5D, 5)}, {{0x29}, Code(0x47, 6, 0x5D, 6)}, {{0x2A}, Code(0x4B, 6, 0x5D, 7)}};
constexpr FanInput kW83781DFans[] = {
    {{0x28}, Code(0x47, 4)}, {{0x29}, Code(0x47, 6)}, {{0x2A}, Code(0x4B, 6)}};
// Fan 3's count is read with divisor 4 although the chip offers two fans.
constexpr FanInput kW83697HFFans[] = {
    {{0x28}, Code(0x47, 4, 0x5D, 5)}, {{0x29}, Code(0x47, 6, 0x5D, 6)}, {{0x2A}, {}}};
constexpr FanInput kW83627EHFFans[] = {{{0x28}, Code(0x47, 4, 0x5D, 5)},
                                       {{0x29}, Code(0x47, 6, 0x5D, 6)},
                                       {{0x2A}, Code(0x4B, 6, 0x5D, 7)},
                                       {{0x3F}, Code(0x59, 0, 0x4C, 7)},
                                       {Bank5(0x53), Code(0x59, 2, 0x59, 7)}};
constexpr FanInput kFixedDivisorFans[] = {{{0x28}, {}}, {{0x29}, {}}, {{0x2A}, {}}};

constexpr std::uint8_t kPwm5A5B[] = {0x5A, 0x5B};
constexpr std::uint8_t kPwm5A5B5E[] = {0x5A, 0x5B, 0x5E};
constexpr std::uint8_t kPwm010311[] = {0x01, 0x03, 0x11};
constexpr std::uint8_t kPwm01031161[] = {0x01, 0x03, 0x11, 0x61};

constexpr ChipModel kWinbondModels[] = {
    {.kind = chip_kind::kW83627HF,
     .name = "W83627HF",
     .counts = {.temps = 3, .volts = 9, .fans = 3},
     .bindings = kW9,
     .volts = kW83627HFVolts,
     .temps = kWinbondTemps,
     .fans = kWinbondFans,
     .pwms = kPwm5A5B,
     .readout = ReadWinbond},
    {.kind = chip_kind::kW83781D,
     .name = "W83781D",
     .counts = {.temps = 3, .volts = 7, .fans = 3},
     .bindings = kW9NoStandby,
     .volts = kW83781DVolts,
     .temps = kWinbondTemps,
     .fans = kW83781DFans,
     .readout = ReadWinbond},
    {.kind = chip_kind::kW83782D,
     .name = "W83782D",
     .counts = {.temps = 3, .volts = 9, .fans = 3},
     .bindings = kW9,
     .volts = kW83782DVolts,
     .temps = kWinbondTemps,
     .fans = kWinbondFans,
     .pwms = kPwm5A5B5E,
     .readout = ReadWinbond},
    {.kind = chip_kind::kW83783S,
     .name = "W83783S",
     .counts = {.temps = 2, .volts = 6, .fans = 3},
     .bindings = kW83783SBindings,
     .volts = kW83783SVolts,
     .temps = kWinbondTemps2,
     .fans = kWinbondFans,
     .pwms = kPwm5A5B,
     .readout = ReadWinbond},
    {.kind = chip_kind::kW83697HF,
     .name = "W83697HF",
     .counts = {.temps = 2, .volts = 8, .fans = 2},
     .bindings = kW83697HFBindings,
     .volts = kW83697HFVolts,
     .temps = kWinbondTemps2,
     .fans = kW83697HFFans,
     .pwms = kPwm5A5B,
     .readout = ReadWinbond},
    {.kind = chip_kind::kW83627THF,
     .name = "W83627THF",
     .counts = {.temps = 3, .volts = 6, .fans = 3},
     .bindings = kW83627THFBindings,
     .volts = kW83627THFVolts,
     .temps = kWinbondTemps,
     .fans = kWinbondFans,
     .pwms = kPwm010311,
     .readout = ReadWinbond},
    {.kind = chip_kind::kW83627EHF,
     .name = "W83627EHF",
     .counts = {.temps = 3, .volts = 5, .fans = 5},
     .bindings = kW83627EHFBindings,
     .volts = kW83627EHFVolts,
     .temps = kWinbondTemps,
     .fans = kW83627EHFFans,
     .pwms = kPwm01031161,
     .readout = ReadWinbond},
    {.kind = chip_kind::kW83637HF,
     .name = "W83637HF",
     .counts = {.temps = 3, .volts = 7, .fans = 3},
     .bindings = kW83637HFBindings,
     .volts = kW83637HFVolts,
     .temps = kWinbondTemps,
     .fans = kWinbondFans,
     .pwms = kPwm010311,
     .readout = ReadWinbond},
    // The ASUS chip answering with Winbond's vendor id on the ISA pair.
    {.kind = chip_kind::kAs99127fIsa,
     .name = "AS99127F rev2",
     .counts = {.temps = 1, .volts = 7, .fans = 3},
     .bindings = kAs99127fBindings,
     .volts = kAs99127fIsaVolts,
     .temps = kWinbondTemps2,
     .fans = kFixedDivisorFans,
     .readout = ReadWinbond},
};

// A Winbond vendor id with a chip id the table does not list.
constexpr DefaultBinding kWinbondUnknownBindings[] = {
    {kSlotCpu, 2}, {kSlotSys, 1}, {kSlotAux, 3}, {kSlotCpuFan, 1}, {kSlotSysFan, 2}};
constexpr ChipModel kWinbondUnknown[] = {
    {.kind = chip_kind::kWinbondUnknown,
     .name = "Winbond Unknown",
     .counts = {.temps = 3, .volts = 0, .fans = 2},
     .bindings = kWinbondUnknownBindings,
     .temps = kWinbondTemps2,
     .fans = std::span<const FanInput>(kWinbondFans).first(2),
     .readout = ReadWinbondBasic},
};

// --- ASUS (chip id 0x31) ---

constexpr VoltInput kAs99127fRev1Volts[] = {
    {{0x20}, kDirect16mV}, {{0x21}, kDirect16mV},   {{0x22}, kDirect16mV}, {{0x23}, kAsus5V},
    {{0x24}, kAsus12V},    {{0x25}, kAsusMinus12V}, {{0x26}, kAsusMinus5V}};
constexpr VoltInput kAsb100Volts[] = {{{0x20}, kDirect16mV}, {{0x21}, kDirect16mV}, {{0x22}, kDirect16mV},
                                      {{0x23}, kAsus5V},     {{0x24}, kAsus12V},    {{0x25}, kAsusMinus12V},
                                      {{0x26}, kAsbMinus5V}};
constexpr VoltInput kAs99127fRev2Volts[] = {
    {{0x20}, kDirect16mV}, {{0x21}, kDirect16mV},          {{0x22}, kDirect16mV},         {{0x23}, kAsus5V},
    {{0x24}, kAsus12V},    {{0x25}, AroundThreeSix(5.14)}, {{0x26}, AroundThreeSix(3.14)}};
constexpr std::span<const TempInput> kTemp27 = std::span<const TempInput>(kWinbondTemps).first(1);
constexpr FanInput kTwoBitFans[] = {
    {{0x28}, Code(0x47, 4)}, {{0x29}, Code(0x47, 6)}, {{0x2A}, Code(0x4B, 6)}};
constexpr std::uint8_t kAsusChipId = 0x31;

constexpr ChipModel kAsusModels[] = {
    {.kind = chip_kind::kAs99127fRev1,
     .name = "AS99127F rev1",
     .vendor = 0x12C3,
     .chipId = kAsusChipId,
     .counts = {.temps = 1, .volts = 7, .fans = 3},
     .bindings = kAs99127fBindings,
     .volts = kAs99127fRev1Volts,
     .temps = kTemp27,
     .fans = kTwoBitFans,
     .readout = ReadUnbanked},
    {.kind = chip_kind::kAsb100,
     .name = "ASB100",
     .vendor = 0x0694,
     .chipId = kAsusChipId,
     .counts = {.temps = 1, .volts = 7, .fans = 3},
     .bindings = kAs99127fBindings,
     .volts = kAsb100Volts,
     .temps = kTemp27,
     .fans = kTwoBitFans,
     .readout = ReadUnbanked},
    // On the SMBus at 0x2D, with Winbond's vendor id.
    {.kind = chip_kind::kAs99127fRev2,
     .name = "AS99127F rev2",
     .vendor = 0x5CA3,
     .chipId = kAsusChipId,
     .counts = {.temps = 1, .volts = 7, .fans = 3},
     .bindings = kAs99127fBindings,
     .volts = kAs99127fRev2Volts,
     .temps = kTemp27,
     .fans = kTwoBitFans,
     .readout = ReadUnbanked},
};

// --- ITE (vendor id 0x90 in register 0x58; 0x5B holds 0x12 on the IT8712F) ---

constexpr DefaultBinding kIteBindings[] = {{kSlotCpu, 2},   {kSlotSys, 1},    {kSlotAux, 3},
                                           {kSlotVBat, 1},  {kSlotCpuFan, 1}, {kSlotSysFan, 2},
                                           {kSlotAuxFan, 3}};
constexpr VoltInput kIteVolts[] = {{{0x28}, kDirect16mV}};
constexpr TempInput kIteTemps[] = {{{0x29}}, {{0x2A}}, {{0x2B}}};
constexpr FanInput kIteFans[] = {{{0x0D}, Code(0x0B, 0, 0, 0, 3)},
                                 {{0x0E}, Code(0x0B, 3, 0, 0, 3)},
                                 {{0x0F}, {.coding = Coding::kEightOrTwo, .reg = 0x0B, .shift = 6}}};
constexpr std::uint16_t kIteVendor = 0x90;

constexpr ChipModel kIteModels[] = {
    {.kind = chip_kind::kIte8712F,
     .name = "ITE8712F",
     .vendor = kIteVendor,
     .chipId = 0x12,
     .counts = {.temps = 3, .volts = 1, .fans = 3},
     .bindings = kIteBindings,
     .volts = kIteVolts,
     .temps = kIteTemps,
     .fans = kIteFans,
     .readout = ReadUnbanked},
    {.kind = chip_kind::kIte8705,
     .name = "ITE8705",
     .vendor = kIteVendor,
     .chipId = 0x00,  // any value of 0x5B but the IT8712F's
     .counts = {.temps = 3, .volts = 1, .fans = 3},
     .bindings = kIteBindings,
     .volts = kIteVolts,
     .temps = kIteTemps,
     .fans = kIteFans,
     .readout = ReadUnbanked},
};

// --- National Semiconductor ---

constexpr DefaultBinding kLm87Bindings[] = {{kSlotCpu, 1}, {kSlotSys, 2},    {kSlot2V5, 1},   {kSlot5V, 2},
                                            {kSlot12V, 3}, {kSlotCpuFan, 1}, {kSlotSysFan, 2}};
constexpr VoltInput kLm87Volts[] = {{{0x20}, kLm87Input2V5}, {{0x23}, kLm87Input5V}, {{0x24}, kLm87Input12V}};
constexpr TempInput kLm87Temps[] = {{{0x26}}, {{0x27}}};
constexpr std::span<const FanInput> kLm87Fans = std::span<const FanInput>(kTwoBitFans).first(2);

constexpr DefaultBinding kLm90Bindings[] = {{kSlotCpu, 2}, {kSlotSys, 1}};
constexpr TempInput kLm90Temps[] = {{{0x00}}, {{0x01}}};  // local, remote

// Detection binds an LM75 to Aux while Aux is unbound, else to Cpu.
constexpr DefaultBinding kLm75Bindings[] = {{kSlotAux, 1}};
constexpr TempInput kLm75Temps[] = {{{0x00}, TempCoding::kLm75}};

constexpr ChipModel kLmModels[] = {
    // Company id 0x02 in 0x3E, die revision 0x06 in 0x3F.
    {.kind = chip_kind::kLm87,
     .name = "LM87",
     .vendor = 0x02,
     .chipId = 0x06,
     .counts = {.temps = 2, .volts = 3, .fans = 2},
     .bindings = kLm87Bindings,
     .volts = kLm87Volts,
     .temps = kLm87Temps,
     .fans = kLm87Fans,
     .readout = ReadUnbanked},
    // Manufacturer 0x01 in 0xFE, die revision 0x21 in 0xFF.
    {.kind = chip_kind::kLm90,
     .name = "LM90",
     .vendor = 0x01,
     .chipId = 0x21,
     .counts = {.temps = 2},
     .bindings = kLm90Bindings,
     .temps = kLm90Temps,
     .readout = ReadUnbanked},
    {.kind = chip_kind::kLm75,
     .name = "LM75",
     .counts = {.temps = 1},
     .bindings = kLm75Bindings,
     .temps = kLm75Temps,
     .readout = ReadUnbanked},
};

constexpr ChipFamily kFamilies[] = {
    {"Winbond", kWinbondModels}, {"Winbond unlisted", kWinbondUnknown}, {"ASUS", kAsusModels},
    {"ITE", kIteModels},         {"National Semiconductor", kLmModels},
};

}  // namespace

std::span<const ChipFamily> ChipFamilies() {
  return kFamilies;
}

const ChipModel* FindChipModel(std::uint16_t kind) {
  for (const ChipFamily& family : kFamilies) {
    for (const ChipModel& m : family.models) {
      if (m.kind == kind) return &m;
    }
  }
  return nullptr;
}

const ChipModel* FindWinbondModel(std::uint8_t id) {
  for (const ChipModel& m : kWinbondModels) {
    if (m.kind == id) return &m;
  }
  return nullptr;
}

const ChipModel& WinbondUnknownModel() {
  return kWinbondUnknown[0];
}

std::span<const ChipModel> AsusModels() {
  return kAsusModels;
}

std::span<const ChipModel> IteModels() {
  return kIteModels;
}
