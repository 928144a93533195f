// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

// One refresh of everything that comes from the motherboard chips: readout of
// every listed chip, the slots' corrections (in place, on the readings of the
// chips read in this cycle: a chip skipped for a busy bus keeps its corrected
// readings as they were), then fan control. All bus waits of one cycle
// together take at most kCycleBusWaitMs (see BusWaitBudget). At its end the cycle calls the display hook,
// through which the window shows the new values, redraws the tray and rebuilds the alarm list.
void UpdateCycle();

// Installs (or, with an empty function, removes) the hook called at the end of
// every UpdateCycle.
void SetUpdateCycleDisplayHook(std::function<void()> hook);
