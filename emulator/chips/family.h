// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "emulator/sensor_chip.h"

// The emulated monitoring chips, one description per model, grouped by family
// (winbond.cpp, asus.cpp, ite.cpp, lm.cpp). The chip factory lists them by the
// model names board files use.
namespace emulator::chips {

// Winbond, vendor id 0x5CA3.
extern const SensorChipModel kW83781D;
extern const SensorChipModel kW83627HF;
extern const SensorChipModel kW83782D;
extern const SensorChipModel kW83783S;
extern const SensorChipModel kW83697HF;
extern const SensorChipModel kW83637HF;
extern const SensorChipModel kW83627THF;
extern const SensorChipModel kW83627EHF;
// A Winbond part whose chip id (0x70 unless a board sets register 0x58) the
// monitor does not list; two temperatures and two fans.
extern const SensorChipModel kWinbondUnknown;

// ASUS, chip id 0x31.
extern const SensorChipModel kAs99127fRev1;
extern const SensorChipModel kAs99127fRev2;
extern const SensorChipModel kAsb100;

// ITE.
extern const SensorChipModel kIt8712f;
extern const SensorChipModel kIt8705;

// National Semiconductor.
extern const SensorChipModel kLm87;
extern const SensorChipModel kLm90;
extern const SensorChipModel kLm75;

}  // namespace emulator::chips
