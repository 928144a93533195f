// SPDX-License-Identifier: Apache-2.0
#include "emulator/chips/family.h"
#include "emulator/chips/formulas.h"

// National Semiconductor LM87, LM90 and LM75 on the SMBus.
namespace emulator::chips {
namespace {

// LM87: company id 0x02 in 0x3E, die revision 0x06 in 0x3F; 2.5 V, 5 V and
// 12 V inputs; two temperatures; two fans with two-bit divisors in 0x47.
constexpr VoltChannel kLm87Volts[] = {{R(0x20), {0.013, 0}}, {R(0x23), {0.026, 0}}, {R(0x24), {0.0625, 0}}};
constexpr TempChannel kLm87Temps[] = {{R(0x26)}, {R(0x27)}};
constexpr FanChannel kLm87Fans[] = {{R(0x28), Div2(0x47, 4)}, {R(0x29), Div2(0x47, 6)}};
constexpr RegInit kLm87Init[] = {{R(0x3E), 0x02}, {R(0x3F), 0x06}, {R(0x47), 0x50}};

// LM90: local temperature in 0x00, remote in 0x01; manufacturer 0x01 in 0xFE,
// die revision 0x21 in 0xFF; configuration 0x00 and status 0x00.
constexpr TempChannel kLm90Temps[] = {{R(0x00)}, {R(0x01)}};
constexpr RegInit kLm90Init[] = {{R(0xFE), 0x01}, {R(0xFF), 0x21}};

// LM75: temperature in 0x00, configuration 0x00 in 0x01, hysteresis 75 °C and
// over-temperature 80 °C in 0x02 and 0x03; registers above answer 0x00.
constexpr TempChannel kLm75Temps[] = {{R(0x00), TempCoding::kLm75}};
constexpr RegInit kLm75Init[] = {{R(0x02), 0x4B}, {R(0x03), 0x50}};

}  // namespace

constexpr SensorChipModel kLm87{"LM87", false, 0, kLm87Volts, kLm87Temps, kLm87Fans, {}, kLm87Init};
constexpr SensorChipModel kLm90{"LM90", false, 0, {}, kLm90Temps, {}, {}, kLm90Init};
constexpr SensorChipModel kLm75{"LM75", false, 0, {}, kLm75Temps, {}, {}, kLm75Init};

}  // namespace emulator::chips
