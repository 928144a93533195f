// SPDX-License-Identifier: Apache-2.0
#include "hardware/binding.h"

#include "hardware/kernel_route.h"
#include "settings/chiplist.h"

namespace {

template <typename T, std::size_t N>
T* Element(std::array<T, N>& values, std::uint8_t sensor) {
  return sensor >= 1 && sensor < N ? &values[sensor] : nullptr;
}

// A kernel input whose last read failed has no reading to show or correct.
bool Missing(const SensorSlot& slot, HwmonSort sort) {
  return KernelReadingMissing(slot.Chip, sort, slot.Sensor);
}

}  // namespace

bool BoundChipValid(const SensorSlot& slot) {
  return slot.Chip < ChipList.Count && slot.Chip < kMaxChips;
}

std::int32_t* BoundTemp(const SensorSlot& slot) {
  if (!BoundChipValid(slot) || Missing(slot, HwmonSort::kTemp)) return nullptr;
  return Element(ChipList.Chips[slot.Chip].Temps, slot.Sensor);
}

float* BoundVolt(const SensorSlot& slot) {
  if (!BoundChipValid(slot) || Missing(slot, HwmonSort::kVolt)) return nullptr;
  return Element(ChipList.Chips[slot.Chip].Volts, slot.Sensor);
}

std::int32_t* BoundFan(const SensorSlot& slot) {
  if (!BoundChipValid(slot) || Missing(slot, HwmonSort::kFan)) return nullptr;
  return Element(ChipList.Chips[slot.Chip].Fans, slot.Sensor);
}

bool BoundReadingMissing(const SensorSlot& slot, SlotKind kind) {
  if (!BoundChipValid(slot)) return false;
  switch (kind) {
    case SlotKind::kTemp:
      return Missing(slot, HwmonSort::kTemp);
    case SlotKind::kVolt:
      return Missing(slot, HwmonSort::kVolt);
    case SlotKind::kFan:
      return Missing(slot, HwmonSort::kFan);
    case SlotKind::kDisk:
      break;
  }
  return false;
}

void AdoptSearchBindings(const ParamRecord& searched) {
  for (std::size_t i = 0; i < kSlotCount; ++i) {
    const SlotKind kind = KindOfSlot(i);
    SensorSlot& stored = Param.Slots[i];
    const SensorSlot& found = searched.Slots[i];
    if (kind == SlotKind::kDisk || BoundChipValid(stored) || !BoundChipValid(found)) continue;
    stored.Chip = found.Chip;
    stored.Sensor = found.Sensor;
    if (kind != SlotKind::kFan) continue;
    FanControlRec& record = Param.FanControl[i - kFirstFanSlot];
    if (record.PwmOutput == kNotBound) record.PwmOutput = searched.FanControl[i - kFirstFanSlot].PwmOutput;
  }
}
