// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "hardware/chip_model.h"
#include "hardware/chip_regs.h"

// The family readouts a model row names, and the conversions of its inputs.

// Winbond chips and the AS99127F that answers like one on the ISA pair: bank 0,
// config bit 0 of 0x5D, voltages then a switch to bank 5, temperatures across
// banks 1 and 2, fans; zero end marks after the last voltage and temperature.
void ReadWinbond(ChipEntry& chip, const ChipModel& model);
// A Winbond chip whose id is not listed: its temperatures and fans only.
void ReadWinbondBasic(ChipEntry& chip, const ChipModel& model);
// ASUS, ITE and National Semiconductor chips: voltages, temperatures, the
// divisor registers (each once), fan counts; no banks and no end marks.
void ReadUnbanked(ChipEntry& chip, const ChipModel& model);

// A temperature input's raw value in whole degrees.
std::int32_t TempOf(const TempInput& input, int raw);
// The divisor of a fan, its registers read through the cache.
std::int32_t DivisorOf(const FanDivisor& divisor, RegisterCache& regs);
