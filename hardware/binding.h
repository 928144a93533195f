#pragma once

#include <cstdint>

#include "settings/param.h"

// The chip reading a slot is bound to. A binding is valid when its Chip is below
// ChipList.Count and its Sensor (from 1) lies within the matching array; any
// other binding (unbound, or from a settings file of another machine) gives
// null, so nothing outside an array is ever read or written.
std::int32_t* BoundTemp(const SensorSlot& slot);
float* BoundVolt(const SensorSlot& slot);
std::int32_t* BoundFan(const SensorSlot& slot);

// True when the slot names a listed chip's sensor that gave no value in the
// last readout (a kernel input whose read failed or that reported an error):
// the Bound* functions then give null, and nothing shows a number for it.
bool BoundReadingMissing(const SensorSlot& slot, SlotKind kind);

// True when the slot names a listed chip (Chip below Count).
bool BoundChipValid(const SensorSlot& slot);
