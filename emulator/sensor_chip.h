// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/board_json.h"
#include "emulator/chip_factory.h"
#include "emulator/register_chip.h"

// A hardware-monitoring chip emulated at register level. Each family describes
// its chips as data (a SensorChipModel: where every voltage, temperature, fan
// count, divisor field and PWM output lives); SensorChip turns that into a
// register file that answers on the ISA pair and on the SMBus alike. A board
// gives sensor values as physical values, which become raw bytes through the
// inverse of the conversion the monitor applies, or as raw bytes and dumps.
namespace emulator {

// value = scale * raw + offset, the form of every voltage formula.
struct Affine {
  double scale;
  double offset;
};

// The raw byte whose conversion lies nearest to value (clamped to 0..255).
std::uint8_t RawFromAffine(Affine f, double value);
// Two's-complement byte, clamped to -128..127.
std::uint8_t RawFromCelsius(int celsius);
// The byte t for which ceil(t * 30 / 43 + 25) gives celsius (clamped to the
// byte's range).
std::uint8_t Lm75RawFromCelsius(int celsius);
// Fan count for a speed: the nearest count, 255 for a fan stopped or too slow to count.
std::uint8_t FanCountFromRpm(double rpm, unsigned divisor);

// A register: bank is looked at only for the banked window 0x50..0x5F of a
// chip with banks.
struct RegRef {
  std::uint8_t bank;
  std::uint8_t reg;
};

struct VoltChannel {
  RegRef at;
  Affine f;
};

enum class TempCoding { kSignedByte, kLm75 };

struct TempChannel {
  RegRef at;
  TempCoding coding = TempCoding::kSignedByte;
};

// Where a fan's divisor code lives: low bits (width 1..3 at shift) plus an
// optional high bit as code bit 2; width 0 is a fixed code. The divisor is 2
// to the power of the code, except for eightOrTwo (one bit: 8 when set, 2 when clear).
struct DivField {
  RegRef low{};
  std::uint8_t shift = 0;
  std::uint8_t width = 0;
  bool hasHigh = false;
  RegRef high{};
  std::uint8_t highBit = 0;
  std::uint8_t fixedCode = 0;
  bool eightOrTwo = false;
};

struct FanChannel {
  RegRef count;
  DivField div;
};

struct RegInit {
  RegRef at;
  std::uint8_t value;
};

struct SensorChipModel {
  std::string_view model;
  // Register 0x4E selects the bank of 0x50..0x5F, and 0x4F answers the vendor
  // id: the high byte while bit 7 of 0x4E is set, the low byte otherwise.
  bool banked = false;
  std::uint16_t vendor = 0;
  std::span<const VoltChannel> volts;
  std::span<const TempChannel> temps;
  std::span<const FanChannel> fans;
  std::span<const RegRef> pwms;   // PWM output 0, 1, ...
  std::span<const RegInit> init;  // identification and fixed registers
};

// A temperature that changes as it is read: steps[k] for the k-th group of
// `every` reads, the last step held for good. One step is a fixed value. Time
// is counted in reads, so a run is the same on every machine.
struct TempProfile {
  std::vector<int> steps;
  unsigned every = 1;
};

// A fan turning at rpm while its PWM output (if any) is at full duty; its
// speed scales with the duty written to that output.
struct FanSetting {
  double rpm = 0;
  int pwm = -1;  // output number, -1: not driven by a PWM output
};

class SensorChip : public RegisterChip {
 public:
  explicit SensorChip(const SensorChipModel& config);

  const SensorChipModel& config() const { return config_; }

  // Board set-up. Each returns an error text, empty on success.
  std::string SetVendor(std::uint32_t vendor);
  std::string SetVolts(std::size_t sensor, double volts);
  std::string SetTemp(std::size_t sensor, TempProfile profile);
  // divisor 0 keeps the divisor the chip holds.
  std::string SetFan(std::size_t sensor, FanSetting fan, unsigned divisor);

  // The byte a register holds (bank as for RegRef), without side effects.
  std::uint8_t Peek(RegRef at) const;
  // The speed a fan turns at now, after its PWM output's duty.
  double FanRpmNow(std::size_t sensor) const;

 protected:
  std::uint8_t OnRead(unsigned bank, std::uint8_t reg) override;

 private:
  unsigned StoreBank(RegRef at) const;
  bool Same(RegRef at, unsigned bank, std::uint8_t reg) const;
  unsigned DivisorOf(const DivField& d) const;
  void SetDivisorCode(const DivField& d, unsigned code);

  const SensorChipModel& config_;
  std::uint16_t vendor_;
  std::vector<std::optional<TempProfile>> temps_;
  std::vector<unsigned> tempReads_;
  std::vector<std::optional<FanSetting>> fans_;
};

// The chip of one board-file object, after "model" (and "address") were taken:
//   "dumps", "banks"  register contents (see RegisterChip), loaded first
//   "vendor"          the vendor id the chip answers (chips with banks)
//   "temps"           [ °C or {"steps": [°C, ...], "every": reads}, ... ]
//   "volts"           [ volts, ... ]
//   "fans"            [ rpm or {"rpm": n, "divisor": d, "pwm": output}, ... ]
// Sensor arrays are numbered as the monitor numbers the chip's sensors (the
// first element is sensor 1); null leaves a sensor to the raw bytes.
std::shared_ptr<RegisterChip> MakeSensorChip(const SensorChipModel& chip, ObjectReader& config);

// The maker of the chip factory's table for one model.
template <const SensorChipModel& Chip>
std::shared_ptr<RegisterChip> MakeSensorChipOf(ObjectReader& config, const ChipSite&) {
  return MakeSensorChip(Chip, config);
}

}  // namespace emulator
