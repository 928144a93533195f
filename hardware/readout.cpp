#include "hardware/readout.h"

#include <array>

#include "hardware/bus_lock.h"
#include "hardware/chipkind.h"
#include "hardware/portio.h"
#include "hardware/smbus.h"

int ChipRegRead(const ChipEntry& chip, std::uint8_t reg) {
  if (chip.Bus == kBusIsa) return IndexedRead(IsaIndexPort, reg);
  return SmbusReadByte(chip.SmbAddress, reg);
}

void ChipRegWrite(const ChipEntry& chip, std::uint8_t reg, std::uint8_t value) {
  if (chip.Bus == kBusIsa) {
    IndexedWrite(IsaIndexPort, reg, value);
  } else {
    SmbusWriteByte(chip.SmbAddress, reg, value);
  }
}

std::int32_t FanRpm(std::int32_t count, std::int32_t divisor) {
  if (count == 0 || count == 255 || count < 0 || divisor <= 0) return 0;
  const std::int64_t denominator = std::int64_t{count} * divisor;
  return static_cast<std::int32_t>((1350000 + denominator - 1) / denominator);
}

namespace {

using Readout = void (*)(ChipEntry&);

Readout ReadoutOfKind(std::uint16_t kind) {
  using namespace chip_kind;
  if (kind < kWinbondUnknown) return ReadWinbond;
  switch (kind) {
    case kWinbondUnknown:
      return ReadWinbondBasic;
    case kLm90:
    case kLm75:
      return ReadLm;
    case kIte8712F:
    case kIte8705:
      return ReadIte;
    case kAs99127fRev1:
    case kAsb100:
    case kAs99127fRev2:
      return ReadAsus;
    case kLm87:
      return ReadLm87;
    default:
      return nullptr;
  }
}

}  // namespace

namespace {

std::array<bool, kMaxChips>& Skipped() {
  static std::array<bool, kMaxChips> skipped{};
  return skipped;
}

}  // namespace

void ChipReadout(std::size_t index) {
  if (index >= ChipList.Count || index >= kMaxChips) return;
  ChipEntry& chip = ChipList.Chips[index];
  const Readout readout = ReadoutOfKind(chip.Kind);
  BusLock lock(chip);
  Skipped()[index] = !lock.owned();
  if (!lock.owned() || readout == nullptr) return;
  readout(chip);
}

bool ChipReadoutSkipped(std::size_t index) {
  return index < kMaxChips && Skipped()[index];
}
