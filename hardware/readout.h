#pragma once

#include <cstddef>

// Readout of the listed chips: the family readout that the chip's model row
// names, under the chip's bus mutex.

// Refreshes the readings of ChipList entry `index`. An index not below Count, a
// kind without a row, or a mutex that cannot be had within 5000 ms reads nothing.
void ChipReadout(std::size_t index);
// Whether the last ChipReadout of entry `index` was skipped because its bus
// mutex could not be had: the entry then holds the readings of an earlier cycle.
bool ChipReadoutSkipped(std::size_t index);
