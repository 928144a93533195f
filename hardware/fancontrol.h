// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "settings/param.h"

// Fan speed control: each enabled fan slot's PWM output follows its source
// temperature on a fixed ramp of 10 percent per degree around its nominal value.

// FanControlStep for records 0..5 with the fan slots CpuFan..AuxFan2, numbers
// 1..6; nothing while fan control is off, or while another process drives the
// machine's fans (see hardware/fan_owner.h: the first pass with a record
// enabled takes that role, RestoreFans gives it back).
void FanControlPass();

// A program that only reads (the metrics exporter) turns fan control off for
// the whole run, detection's first cycle included: no output is written, so a
// monitor running beside it keeps control of the fans. On by default.
void SetFanControlActive(bool active);
// Computes the duty of record `rec`, stores it in ChipList.FanDuty[k] and writes
// it to the chip bound to `fanSlot`.
void FanControlStep(const FanControlRec& rec, const SensorSlot& fanSlot, std::size_t k);

// Duty in percent: 0 at nominal - 5 and below, 100 at nominal + 5 and above, in
// between the fixed table 10 20 31 40 50 61 70 80 90.
std::int32_t DutyFromTemp(std::int32_t temp, std::int32_t nominal);
// PWM register byte for a duty in percent: the ceiling of duty / 100 * 255.
std::uint8_t PwmByteFromDuty(std::int32_t duty);
// The PWM register of `output` on a chip of `kind`, if it has one (all in bank 0).
std::optional<std::uint8_t> PwmRegister(std::uint16_t kind, std::uint8_t output);

// Writes the duty to PWM output `output` of chip `chip` under its bus mutex (a
// kernel chip: to its pwm file, see KernelSetPwm) and
// remembers the (chip, output) written. A chip index not below Count, a kind or
// output without a PWM register, or an unobtainable mutex writes nothing.
enum class PwmWrite : std::uint8_t {
  kWritten,  // the output holds the duty now
  kBusy,     // its bus lock was held by another program: nothing written this time
  kRefused,  // it cannot be written: no such chip or output, no right to its pwm file
};
PwmWrite SetPwm(std::size_t chip, std::uint8_t output, std::int32_t duty);
// False once the last write of fan-control record `record` (0 CpuFan ..
// 5 AuxFan2) was refused: the monitor does not drive that fan, so its row
// shows no "Power = …" line; so is every enabled record while another process
// drives the fans. True before any write and after one that went in
// (a busy bus changes nothing).
bool FanOutputDriven(std::size_t record);
// The byte PWM output `output` of chip `chip` holds now (0 stopped .. 255 full
// speed), read under its bus mutex, whoever wrote it. None where SetPwm would
// write nothing.
std::optional<std::uint8_t> ReadPwm(std::size_t chip, std::uint8_t output);
// Full speed on every (chip, output) written since start (or since the last
// ResetFanControlState). The outputs stay remembered. A kernel chip's output
// also gets back the pwmN_enable mode it had before fan control first wrote it
// (the driver's automatic mode where it was); no bus lock is involved there.
//
// A fan must never be left slow, so a restore does not give up on a busy bus:
// it keeps trying each bus's lock for up to kRestoreFansWaitMs in all, then
// writes full speed without the lock and says so on stderr and in debug.txt.
// A bus whose lock a restore had to do without is tried for only
// kRestoreFansRetryMs by the next restore (its holder is stuck), until a
// restore gets that lock again. An exit signal during the wait cuts it short.
inline constexpr unsigned kRestoreFansWaitMs = 5000;
inline constexpr unsigned kRestoreFansRetryMs = 250;
void RestoreFans();
// The clock the restore measures its wait by (the steady clock; null sets it
// back). Each slice of the wait on a held lock is at most 20 ms of real time
// whatever the clock says, so a test's clock that moves on at each reading
// lets the whole bounded wait pass at once.
using FanRestoreClock = std::chrono::steady_clock::time_point (*)();
void SetFanRestoreClock(FanRestoreClock now);
// Forgets every written output and every refusal, and sets the restore's
// clock back; for a new run of the tests.
void ResetFanControlState();
