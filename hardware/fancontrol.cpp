// SPDX-License-Identifier: Apache-2.0
#include "hardware/fancontrol.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "hardware/binding.h"
#include "hardware/bus_lock.h"
#include "hardware/chip_model.h"
#include "hardware/chip_regs.h"
#include "hardware/chipkind.h"
#include "hardware/exit_signals.h"
#include "hardware/fan_owner.h"
#include "hardware/kernel_route.h"
#include "settings/chiplist.h"
#include "settings/log.h"

namespace {

// Duty by d = temperature - nominal, for d = -5 .. +5. The values are those of
// ceil((d + 5) / 10 * 100) in 80-bit extended precision (31 and 61, not 30 and
// 60), kept as a table so that every platform drives the fans alike.
constexpr std::int32_t kDutyTable[] = {0, 10, 20, 31, 40, 50, 61, 70, 80, 90, 100};
constexpr std::int32_t kRampHalfWidth = 5;

// The most PWM outputs a chip has.
constexpr std::size_t kMaxPwmOutputs = 4;

constexpr std::uint8_t kBank0 = 0x00;

bool Active = true;

// Every (chip, output) written since start, so that each is restored.
std::array<std::array<bool, kMaxPwmOutputs>, kMaxChips> Touched{};

// By fan-control record: its last write was refused.
std::array<bool, kFanControlCount> Refused{};

// By bus (0: ISA, 1: SMBus): the last restore wrote without that bus's lock.
std::array<bool, 2> LockStuck{};

using Clock = std::chrono::steady_clock;
FanRestoreClock Now = &Clock::now;

std::size_t BusIndex(const ChipEntry& chip) {
  return chip.Bus == kBusIsa ? 0 : 1;
}

// Tries the lock until the deadline; false when it is still held then, when
// it cannot be waited on at all, or when an exit signal asks to hurry.
bool WaitForRestoreLock(platform::NamedMutex& mutex, Clock::time_point deadline) {
  constexpr auto kSlice = std::chrono::milliseconds(20);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Now());
    const auto slice = std::max(std::chrono::milliseconds(0), std::min(left, kSlice));
    if (mutex.Wait(static_cast<unsigned>(slice.count()))) return true;
    if (!mutex.IsOpen() || FanRestoreHurried() || Now() >= deadline) return false;
  }
}

void ReportForcedRestore(std::size_t bus, unsigned waitedMs) {
  const std::string text = std::string("Fan restore: the ") + (bus == 0 ? "ISA bus" : "SMBus") +
                           " lock was not free after " + std::to_string(waitedMs) +
                           " ms; full speed written without it";
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
  LogAppend(text);
}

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
  const ChipModel* model = FindChipModel(kind);
  if (model == nullptr || output >= model->pwms.size() || output >= kMaxPwmOutputs) return std::nullopt;
  return model->pwms[output];
}

PwmWrite SetPwm(std::size_t chip, std::uint8_t output, std::int32_t duty) {
  if (chip >= ChipList.Count || chip >= kMaxChips) return PwmWrite::kRefused;
  const ChipEntry& entry = ChipList.Chips[chip];
  const std::uint8_t value = PwmByteFromDuty(duty);
  if (entry.Bus == kBusKernel) {
    if (output >= kMaxPwmOutputs || !KernelSetPwm(chip, output, value)) return PwmWrite::kRefused;
    Touched[chip][output] = true;
    return PwmWrite::kWritten;
  }
  const std::optional<std::uint8_t> reg = PwmRegister(entry.Kind, output);
  if (!reg) return PwmWrite::kRefused;
  BusLock lock(entry);
  if (!lock.owned()) return PwmWrite::kBusy;
  ChipRegWrite(entry, kWinbondBankReg, kBank0);
  ChipRegWrite(entry, *reg, value);
  Touched[chip][output] = true;
  return PwmWrite::kWritten;
}

bool FanOutputDriven(std::size_t record) {
  return record < Refused.size() && !Refused[record];
}

std::optional<std::uint8_t> ReadPwm(std::size_t chip, std::uint8_t output) {
  if (chip >= ChipList.Count || chip >= kMaxChips) return std::nullopt;
  const ChipEntry& entry = ChipList.Chips[chip];
  if (entry.Bus == kBusKernel) return KernelReadPwm(chip, output);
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
  BeginFanRestore();
  const Clock::time_point start = Now();
  std::array<bool, 2> used{};
  std::array<bool, 2> forced{};
  for (std::size_t c = 0; c < kMaxChips && c < ChipList.Count; ++c) {
    const ChipEntry& entry = ChipList.Chips[c];
    const std::size_t bus = BusIndex(entry);
    for (std::size_t o = 0; o < kMaxPwmOutputs; ++o) {
      if (!Touched[c][o]) continue;
      if (entry.Bus == kBusKernel) {
        KernelRestorePwm(c, static_cast<std::uint8_t>(o));
        continue;
      }
      const std::optional<std::uint8_t> reg = PwmRegister(entry.Kind, static_cast<std::uint8_t>(o));
      if (!reg) continue;
      const unsigned waitMs = LockStuck[bus] ? kRestoreFansRetryMs : kRestoreFansWaitMs;
      platform::NamedMutex& mutex = BusMutexOf(entry);
      const bool owned = WaitForRestoreLock(mutex, start + std::chrono::milliseconds(waitMs));
      ChipRegWrite(entry, kWinbondBankReg, kBank0);
      ChipRegWrite(entry, *reg, PwmByteFromDuty(100));
      if (owned) mutex.Release();
      used[bus] = true;
      forced[bus] = forced[bus] || !owned;
    }
  }
  for (std::size_t bus = 0; bus < used.size(); ++bus) {
    if (!used[bus]) continue;
    if (forced[bus]) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Now() - start);
      ReportForcedRestore(bus, static_cast<unsigned>(waited.count()));
    }
    LockStuck[bus] = forced[bus];
  }
  // Every output this process drove is back at full speed: another program
  // may drive the fans now.
  ReleaseFanOwnership();
  EndFanRestore();
}

void SetFanRestoreClock(FanRestoreClock now) {
  Now = now != nullptr ? now : &Clock::now;
}

void ResetFanControlState() {
  Now = &Clock::now;
  Touched = {};
  Refused = {};
  LockStuck = {};
  ResetFanOwnership();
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
  const PwmWrite written = SetPwm(fanSlot.Chip, rec.PwmOutput, duty);
  if (k >= 1 && k <= Refused.size() && written != PwmWrite::kBusy)
    Refused[k - 1] = written == PwmWrite::kRefused;
}

void SetFanControlActive(bool active) {
  Active = active;
}

void FanControlPass() {
  if (!Active) return;
  const bool anyEnabled = std::any_of(Param.FanControl.begin(), Param.FanControl.end(),
                                      [](const FanControlRec& rec) { return rec.Enabled != 0; });
  if (!anyEnabled) return;
  // Another program drives the fans: no output is written, and no row says
  // it is driven by this one.
  if (!TakeFanOwnership()) {
    for (std::size_t n = 0; n < kFanControlCount; ++n) Refused[n] = Param.FanControl[n].Enabled != 0;
    return;
  }
  for (std::size_t n = 0; n < kFanControlCount; ++n)
    FanControlStep(Param.FanControl[n], Param.Slots[kFanSlots[n]], n + 1);
}
