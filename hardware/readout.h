// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>

// Readout of the listed chips: the family readout that the chip's model row
// names, under the chip's bus mutex.

// Refreshes the readings of ChipList entry `index` (a kernel entry through its
// sysfs files, without a bus lock). An index not below Count, a
// kind without a row, or a mutex that cannot be had in time (see BusLock) reads
// nothing: the entry keeps its last readings, which are then not fresh.
void ChipReadout(std::size_t index);
// True when the last ChipReadout of entry `index` read the chip; false when it
// was skipped or none ran yet.
bool ChipReadingsFresh(std::size_t index);
// Bit i set for each listed entry i whose last ChipReadout did not read it.
std::uint8_t StaleChips();
