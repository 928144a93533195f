// Readout of the National Semiconductor LM90 and LM75 temperature sensors.
#include <cmath>

#include "hardware/chipkind.h"
#include "hardware/conversions.h"
#include "hardware/readout.h"

namespace {

constexpr std::uint8_t kLm90LocalReg = 0x00;
constexpr std::uint8_t kLm90RemoteReg = 0x01;
constexpr std::uint8_t kLm75TempReg = 0x00;

}  // namespace

// The LM75 reading on the monitor's scale: t * 30 / 43 + 25, rounded up.
std::int32_t Lm75Celsius(std::int32_t t) {
  return static_cast<std::int32_t>(std::ceil(static_cast<double>(t * 30) / 43.0 + 25.0));
}

void ReadLm(ChipEntry& chip) {
  if (chip.Kind == chip_kind::kLm90) {
    chip.Temps[1] = SignedTemp(ChipRegRead(chip, kLm90LocalReg));
    chip.Temps[2] = SignedTemp(ChipRegRead(chip, kLm90RemoteReg));
  } else if (chip.Kind == chip_kind::kLm75) {
    chip.Temps[1] = Lm75Celsius(SignedTemp(ChipRegRead(chip, kLm75TempReg)));
  }
}
