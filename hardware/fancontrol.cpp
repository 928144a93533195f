#include "hardware/fancontrol.h"

#include <array>

#include "hardware/binding.h"
#include "hardware/bus_lock.h"
#include "hardware/chipkind.h"
#include "hardware/readout.h"
#include "settings/chiplist.h"

namespace {

// Duty by d = temperature - nominal, for d = -5 .. +5. The values are those of
// ceil((d + 5) / 10 * 100) in 80-bit extended precision (31 and 61, not 30 and
// 60), kept as a table so that every platform drives the fans alike.
constexpr std::int32_t kDutyTable[] = {0, 10, 20, 31, 40, 50, 61, 70, 80, 90, 100};
constexpr std::int32_t kRampHalfWidth = 5;

// PWM registers by kind, all in bank 0; 0 marks an output without a register.
constexpr std::size_t kMaxPwmOutputs = 4;
struct PwmRow {
  std::uint16_t kind;
  std::array<std::uint8_t, kMaxPwmOutputs> regs;
};
constexpr PwmRow kPwmTable[] = {
    {chip_kind::kW83782D, {0x5A, 0x5B, 0x5E, 0}},  {chip_kind::kW83627THF, {0x01, 0x03, 0x11, 0}},
    {chip_kind::kW83637HF, {0x01, 0x03, 0x11, 0}}, {chip_kind::kW83627EHF, {0x01, 0x03, 0x11, 0x61}},
    {chip_kind::kW83627HF, {0x5A, 0x5B, 0, 0}},    {chip_kind::kW83783S, {0x5A, 0x5B, 0, 0}},
    {chip_kind::kW83697HF, {0x5A, 0x5B, 0, 0}},
};

constexpr std::uint8_t kBank0 = 0x00;

bool Active = true;

// Every (chip, output) written since start, so that each is restored.
std::array<std::array<bool, kMaxPwmOutputs>, kMaxChips> Touched{};

constexpr SlotIndex kFanSlots[kFanControlCount] = {kSlotCpuFan,  kSlotSysFan,  kSlotAuxFan,
                                                   kSlotCpuFan2, kSlotSysFan2, kSlotAuxFan2};

}  // namespace

std::int32_t DutyFromTemp(std::int32_t temp, std::int32_t nominal) {
  std::int64_t d = std::int64_t{temp} - nominal;
  if (d < -kRampHalfWidth) d = -kRampHalfWidth;
  if (d > kRampHalfWidth) d = kRampHalfWidth;
  return kDutyTable[d + kRampHalfWidth];
}

std::uint8_t PwmByteFromDuty(std::int32_t duty) {
  if (duty <= 0) return 0;
  if (duty >= 100) return 255;
  // ceil(duty * 255 / 100) in whole numbers: exact for every duty.
  return static_cast<std::uint8_t>((duty * 255 + 99) / 100);
}

std::optional<std::uint8_t> PwmRegister(std::uint16_t kind, std::uint8_t output) {
  if (output >= kMaxPwmOutputs) return std::nullopt;
  for (const PwmRow& row : kPwmTable) {
    if (row.kind != kind) continue;
    if (row.regs[output] == 0) return std::nullopt;
    return row.regs[output];
  }
  return std::nullopt;
}

void SetPwm(std::size_t chip, std::uint8_t output, std::int32_t duty) {
  if (chip >= ChipList.Count || chip >= kMaxChips) return;
  const ChipEntry& entry = ChipList.Chips[chip];
  const std::uint8_t value = PwmByteFromDuty(duty);
  BusLock lock(entry);
  if (!lock.owned()) return;
  const std::optional<std::uint8_t> reg = PwmRegister(entry.Kind, output);
  if (!reg) return;
  ChipRegWrite(entry, kWinbondBankReg, kBank0);
  ChipRegWrite(entry, *reg, value);
  Touched[chip][output] = true;
}

std::optional<std::uint8_t> ReadPwm(std::size_t chip, std::uint8_t output) {
  if (chip >= ChipList.Count || chip >= kMaxChips) return std::nullopt;
  const ChipEntry& entry = ChipList.Chips[chip];
  const std::optional<std::uint8_t> reg = PwmRegister(entry.Kind, output);
  if (!reg) return std::nullopt;
  BusLock lock(entry);
  if (!lock.owned()) return std::nullopt;
  ChipRegWrite(entry, kWinbondBankReg, kBank0);
  const int value = ChipRegRead(entry, *reg);
  if (value < 0) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

void RestoreFans() {
  for (std::size_t c = 0; c < kMaxChips; ++c) {
    for (std::size_t o = 0; o < kMaxPwmOutputs; ++o) {
      if (Touched[c][o]) SetPwm(c, static_cast<std::uint8_t>(o), 100);
    }
  }
}

void ResetFanControlState() {
  Touched = {};
}

void FanControlStep(const FanControlRec& rec, const SensorSlot& fanSlot, std::size_t k) {
  SlotIndex source;
  switch (rec.Source) {
    case kSourceCpu:
      source = kSlotCpu;
      break;
    case kSourceSys:
      source = kSlotSys;
      break;
    case kSourceAux:
      source = kSlotAux;
      break;
    default:
      return;
  }
  const SensorSlot& tempSlot = Param.Slots[source];
  if (tempSlot.Chip == kNotBound || tempSlot.Shown == 0 || rec.Enabled == 0) return;
  const std::int32_t* temp = BoundTemp(tempSlot);
  if (temp == nullptr) return;
  const std::int32_t duty = DutyFromTemp(*temp, rec.Nominal);
  if (k >= 1 && k < ChipList.FanDuty.size()) ChipList.FanDuty[k] = duty;
  SetPwm(fanSlot.Chip, rec.PwmOutput, duty);
}

void SetFanControlActive(bool active) {
  Active = active;
}

bool FanControlActive() {
  return Active;
}

void FanControlPass() {
  if (!Active) return;
  for (std::size_t n = 0; n < kFanControlCount; ++n)
    FanControlStep(Param.FanControl[n], Param.Slots[kFanSlots[n]], n + 1);
}
