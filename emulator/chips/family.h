#pragma once

#include "emulator/sensor_chip.h"

// The emulated monitoring chips, one description per model, grouped by family
// (winbond.cpp, asus.cpp, ite.cpp, lm.cpp). The chip factory lists them by the
// model names board files use.
namespace emulator::chips {

// Winbond, vendor id 0x5CA3.
extern const SensorChipSpec kW83781D;
extern const SensorChipSpec kW83627HF;
extern const SensorChipSpec kW83782D;
extern const SensorChipSpec kW83783S;
extern const SensorChipSpec kW83697HF;
extern const SensorChipSpec kW83637HF;
extern const SensorChipSpec kW83627THF;
extern const SensorChipSpec kW83627EHF;
// A Winbond part whose chip id (0x70 unless a board sets register 0x58) the
// monitor does not list; two temperatures and two fans.
extern const SensorChipSpec kWinbondUnknown;

// ASUS, chip id 0x31.
extern const SensorChipSpec kAs99127fRev1;
extern const SensorChipSpec kAs99127fRev2;
extern const SensorChipSpec kAsb100;

// ITE.
extern const SensorChipSpec kIt8712f;
extern const SensorChipSpec kIt8705;

// National Semiconductor.
extern const SensorChipSpec kLm87;
extern const SensorChipSpec kLm90;
extern const SensorChipSpec kLm75;

}  // namespace emulator::chips
