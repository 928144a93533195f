// SPDX-License-Identifier: Apache-2.0
#include "hardware/update.h"

#include "hardware/binding.h"
#include "hardware/bus_lock.h"
#include "hardware/fancontrol.h"
#include "hardware/readout.h"
#include "settings/chiplist.h"
#include "settings/correction.h"
#include "settings/param.h"

namespace {

std::function<void()>& DisplayHook() {
  static std::function<void()> hook;
  return hook;
}

constexpr SlotIndex kTempSlots[] = {kSlotCpu, kSlotSys, kSlotAux};
// -12V comes before -5V here.
constexpr SlotIndex kVoltSlots[] = {kSlotVCoreA, kSlotVCoreB,   kSlot2V5,     kSlot3V3,  kSlot5V,
                                    kSlot12V,    kSlotMinus12V, kSlotMinus5V, kSlot5VSB, kSlotVBat};

}  // namespace

void SetUpdateCycleDisplayHook(std::function<void()> hook) {
  DisplayHook() = std::move(hook);
}

void UpdateCycle() {
  // One short wait for a busy bus in the whole cycle, readouts and fan writes together.
  const BusWaitBudget budget(kCycleBusWaitMs);
  for (std::size_t i = 0; i < ChipList.Count && i < kMaxChips; ++i) ChipReadout(i);

  for (SlotIndex s : kTempSlots) {
    const SensorSlot& slot = Param.Slots[s];
    if (!ChipReadingsFresh(slot.Chip)) continue;  // corrected when it was read
    if (std::int32_t* t = BoundTemp(slot)) *t = CorrectedTemp(*t, slot.Correction);
  }
  for (SlotIndex s : kVoltSlots) {
    const SensorSlot& slot = Param.Slots[s];
    if (!ChipReadingsFresh(slot.Chip)) continue;
    if (float* v = BoundVolt(slot)) {
      *v = static_cast<float>(static_cast<double>(*v) + static_cast<double>(slot.Correction));
    }
  }

  FanControlPass();

  if (DisplayHook()) DisplayHook()();
}
