#include "hardware/binding.h"

#include "settings/chiplist.h"

namespace {

template <typename T, std::size_t N>
T* Element(std::array<T, N>& values, std::uint8_t sensor) {
  return sensor >= 1 && sensor < N ? &values[sensor] : nullptr;
}

}  // namespace

bool BoundChipValid(const SensorSlot& slot) {
  return slot.Chip < ChipList.Count && slot.Chip < kMaxChips;
}

std::int32_t* BoundTemp(const SensorSlot& slot) {
  return BoundChipValid(slot) ? Element(ChipList.Chips[slot.Chip].Temps, slot.Sensor) : nullptr;
}

float* BoundVolt(const SensorSlot& slot) {
  return BoundChipValid(slot) ? Element(ChipList.Chips[slot.Chip].Volts, slot.Sensor) : nullptr;
}

std::int32_t* BoundFan(const SensorSlot& slot) {
  return BoundChipValid(slot) ? Element(ChipList.Chips[slot.Chip].Fans, slot.Sensor) : nullptr;
}
