#include "hardware/update.h"

#include <cmath>
#include <limits>

#include "hardware/binding.h"
#include "hardware/fancontrol.h"
#include "hardware/readout.h"
#include "settings/chiplist.h"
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

// reading + ceiling(correction), kept within 32 bits; a correction that is not a
// number (a damaged settings file) changes nothing.
std::int32_t CorrectedTemp(std::int32_t reading, float correction) {
  const double c = std::ceil(static_cast<double>(correction));
  if (std::isnan(c)) return reading;
  const double sum = static_cast<double>(reading) + c;
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  if (sum <= kMin) return std::numeric_limits<std::int32_t>::min();
  if (sum >= kMax) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(sum);
}

}  // namespace

void SetUpdateCycleDisplayHook(std::function<void()> hook) {
  DisplayHook() = std::move(hook);
}

void UpdateCycle() {
  for (std::size_t i = 0; i < ChipList.Count && i < kMaxChips; ++i) ChipReadout(i);

  for (SlotIndex s : kTempSlots) {
    const SensorSlot& slot = Param.Slots[s];
    if (std::int32_t* t = BoundTemp(slot)) *t = CorrectedTemp(*t, slot.Correction);
  }
  for (SlotIndex s : kVoltSlots) {
    const SensorSlot& slot = Param.Slots[s];
    if (float* v = BoundVolt(slot)) {
      *v = static_cast<float>(static_cast<double>(*v) + static_cast<double>(slot.Correction));
    }
  }

  FanControlPass();

  if (DisplayHook()) DisplayHook()();
}
