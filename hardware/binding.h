// SPDX-License-Identifier: Apache-2.0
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

// After settings.dat is loaded over the chip search's bindings: each sensor
// slot the file leaves without a listed chip (saved as unbound on a machine
// where no chip was found yet, or naming a chip that is gone) takes the
// binding the search gave it, and a fan slot taken so its fan-control record's
// PWM output when the file has none. Slots bound to a listed chip, disk slots
// and every other field (a row hidden by its "show" box stays hidden) keep
// the file's values. `searched` is Param as the search left it.
void AdoptSearchBindings(const ParamRecord& searched);
