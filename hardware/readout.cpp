// SPDX-License-Identifier: Apache-2.0
#include "hardware/readout.h"

#include <array>

#include "hardware/bus_lock.h"
#include "hardware/chip_model.h"
#include "hardware/chipkind.h"
#include "hardware/kernel_route.h"

namespace {

// By ChipList entry: its last ChipReadout read the chip.
std::array<bool, kMaxChips> Fresh{};

// Any other Winbond id reads as the AS99127F that answers like a Winbond chip.
const ChipModel* ModelOfKind(std::uint16_t kind) {
  if (const ChipModel* m = FindChipModel(kind)) return m;
  return kind < chip_kind::kWinbondUnknown ? FindChipModel(chip_kind::kAs99127fIsa) : nullptr;
}

}  // namespace

void ChipReadout(std::size_t index) {
  if (index >= ChipList.Count || index >= kMaxChips) return;
  ChipEntry& chip = ChipList.Chips[index];
  const ChipModel* model = ModelOfKind(chip.Kind);
  Fresh[index] = false;
  // The kernel serialises its drivers' access: no bus lock of ours.
  if (chip.Bus == kBusKernel) {
    Fresh[index] = KernelReadout(index);
    return;
  }
  BusLock lock(chip);
  if (!lock.owned() || model == nullptr) return;
  model->readout(chip, *model);
  Fresh[index] = true;
}

bool ChipReadingsFresh(std::size_t index) {
  return index < Fresh.size() && Fresh[index];
}

std::uint8_t StaleChips() {
  static_assert(kMaxChips <= 8, "one bit per chip in a byte");
  std::uint8_t stale = 0;
  for (std::size_t i = 0; i < ChipList.Count && i < kMaxChips; ++i) {
    if (!Fresh[i]) stale = static_cast<std::uint8_t>(stale | (1u << i));
  }
  return stale;
}
