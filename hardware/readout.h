#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/chiplist.h"

// Readout of the listed chips: register access by bus, the per-family register
// maps and the conversions into ChipEntry's Temps, Volts and Fans.

// One register of a chip: IndexedRead at 0x295 on the ISA pair, SmbusReadByte at
// its address on the SMBus. 0..255, or -1 for a failed SMBus read.
int ChipRegRead(const ChipEntry& chip, std::uint8_t reg);
// The write's result is not looked at.
void ChipRegWrite(const ChipEntry& chip, std::uint8_t reg, std::uint8_t value);

// Refreshes the readings of ChipList entry `index` under its bus mutex. An index
// not below Count, or a mutex that cannot be had within 5000 ms, reads nothing.
void ChipReadout(std::size_t index);
// Whether the last ChipReadout of entry `index` was skipped because its bus
// mutex could not be had: the entry then holds the readings of an earlier cycle.
bool ChipReadoutSkipped(std::size_t index);

// 1350000 / (count * divisor) rounded up; 0 for counts 0 and 255.
std::int32_t FanRpm(std::int32_t count, std::int32_t divisor);

// The LM75 temperature on the monitor's scale from its signed register byte t:
// the smallest integer not below t * 30 / 43 + 25.
std::int32_t Lm75Celsius(std::int32_t t);

// The family readouts, chosen by Kind. The caller holds the bus mutex.
void ReadWinbond(ChipEntry& chip);       // Winbond ids below 0x00FF
void ReadWinbondBasic(ChipEntry& chip);  // 0x00FF "Winbond Unknown"
void ReadLm(ChipEntry& chip);            // 0x8002 LM90, 0x8003 LM75
void ReadIte(ChipEntry& chip);           // 0x4080, 0x4090
void ReadAsus(ChipEntry& chip);          // 0x4000, 0x4001, 0x4003
void ReadLm87(ChipEntry& chip);          // 0x4002
