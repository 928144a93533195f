// SPDX-License-Identifier: Apache-2.0
#include "emulator/sensor_chip.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace emulator {

namespace {
constexpr std::uint8_t kBankSelect = 0x4E;
constexpr std::uint8_t kVendorByte = 0x4F;
constexpr unsigned kBankCount = 8;

BankLayout LayoutOf(const SensorChipModel& config) {
  BankLayout layout;
  if (config.banked) {
    layout.bankSelect = kBankSelect;
    layout.bankMask = 0x07;
    layout.bankCount = kBankCount;
    for (unsigned r = 0x50; r <= 0x5F; ++r) layout.banked.set(r);
  }
  return layout;
}
}  // namespace

std::uint8_t RawFromAffine(Affine f, double value) {
  const double raw = std::round((value - f.offset) / f.scale);
  return static_cast<std::uint8_t>(std::clamp(raw, 0.0, 255.0));
}

std::uint8_t RawFromCelsius(int celsius) {
  return static_cast<std::uint8_t>(std::clamp(celsius, -128, 127) & 0xFF);
}

std::uint8_t Lm75RawFromCelsius(int celsius) {
  // The largest t with t * 30 / 43 + 25 <= celsius: the steps are 30/43 of a
  // degree apart, so its ceiling is celsius itself.
  const double t = std::floor((celsius - 25) * 43.0 / 30.0);
  return RawFromCelsius(static_cast<int>(std::clamp(t, -128.0, 127.0)));
}

std::uint8_t FanCountFromRpm(double rpm, unsigned divisor) {
  if (!(rpm > 0) || divisor == 0) return 255;
  const double count = std::round(1350000.0 / (rpm * divisor));
  // A fan too slow for its divisor overflows the counter, which stays at 255.
  return static_cast<std::uint8_t>(std::clamp(count, 1.0, 255.0));
}

SensorChip::SensorChip(const SensorChipModel& config)
    : RegisterChip(LayoutOf(config)),
      config_(config),
      vendor_(config.vendor),
      temps_(config.temps.size()),
      tempReads_(config.temps.size()),
      fans_(config.fans.size()) {
  for (const RegInit& r : config_.init) Set(StoreBank(r.at), r.at.reg, r.value);
  // Fans start at full duty.
  for (const RegRef& p : config_.pwms) Set(StoreBank(p), p.reg, 0xFF);
}

unsigned SensorChip::StoreBank(RegRef at) const {
  return layout().banked[at.reg] ? at.bank % kBankCount : 0;
}

bool SensorChip::Same(RegRef at, unsigned bank, std::uint8_t reg) const {
  return at.reg == reg && StoreBank(at) == bank;
}

std::uint8_t SensorChip::Peek(RegRef at) const {
  return Get(StoreBank(at), at.reg);
}

unsigned SensorChip::DivisorOf(const DivField& d) const {
  if (d.eightOrTwo) return (Peek(d.low) >> d.shift) & 1 ? 8 : 2;
  unsigned code = d.fixedCode;
  if (d.width > 0) {
    code = (Peek(d.low) >> d.shift) & ((1u << d.width) - 1);
    if (d.hasHigh && (Peek(d.high) >> d.highBit) & 1) code |= 4;
  }
  return 1u << code;
}

void SensorChip::SetDivisorCode(const DivField& d, unsigned code) {
  auto setBits = [this](RegRef at, unsigned shift, unsigned width, unsigned value) {
    const unsigned mask = ((1u << width) - 1) << shift;
    const unsigned old = Peek(at);
    Set(StoreBank(at), at.reg, static_cast<std::uint8_t>((old & ~mask) | ((value << shift) & mask)));
  };
  if (d.eightOrTwo) {
    setBits(d.low, d.shift, 1, code == 3 ? 1 : 0);
  } else if (d.width > 0) {
    setBits(d.low, d.shift, d.width, code);
    if (d.hasHigh) setBits(d.high, d.highBit, 1, (code >> 2) & 1);
  }
}

double SensorChip::FanRpmNow(std::size_t sensor) const {
  if (sensor == 0 || sensor > fans_.size() || !fans_[sensor - 1]) return 0;
  const FanSetting& f = *fans_[sensor - 1];
  if (f.pwm < 0 || static_cast<std::size_t>(f.pwm) >= config_.pwms.size()) return f.rpm;
  return f.rpm * Peek(config_.pwms[static_cast<std::size_t>(f.pwm)]) / 255.0;
}

std::uint8_t SensorChip::OnRead(unsigned bank, std::uint8_t reg) {
  if (config_.banked && reg == kVendorByte) {
    const bool high = Get(0, kBankSelect) & 0x80;
    return static_cast<std::uint8_t>(high ? vendor_ >> 8 : vendor_ & 0xFF);
  }
  for (std::size_t i = 0; i < config_.fans.size(); ++i) {
    if (fans_[i] && Same(config_.fans[i].count, bank, reg)) {
      return FanCountFromRpm(FanRpmNow(i + 1), DivisorOf(config_.fans[i].div));
    }
  }
  for (std::size_t i = 0; i < config_.temps.size(); ++i) {
    if (temps_[i] && Same(config_.temps[i].at, bank, reg)) {
      const TempProfile& p = *temps_[i];
      const std::size_t step = std::min<std::size_t>(tempReads_[i] / p.every, p.steps.size() - 1);
      ++tempReads_[i];
      const int c = p.steps[step];
      return config_.temps[i].coding == TempCoding::kLm75 ? Lm75RawFromCelsius(c) : RawFromCelsius(c);
    }
  }
  return Get(bank, reg);
}

namespace {
std::string CheckSensor(std::size_t sensor, std::size_t count, const char* sort) {
  if (sensor >= 1 && sensor <= count) return {};
  return std::string(sort) + " sensor " + std::to_string(sensor) + " does not exist (the chip has " +
         std::to_string(count) + ")";
}
}  // namespace

std::string SensorChip::SetVendor(std::uint32_t vendor) {
  if (!config_.banked) return "this chip has no vendor id register";
  if (vendor > 0xFFFF) return "vendor id out of range";
  vendor_ = static_cast<std::uint16_t>(vendor);
  return {};
}

std::string SensorChip::SetVolts(std::size_t sensor, double volts) {
  if (std::string e = CheckSensor(sensor, config_.volts.size(), "voltage"); !e.empty()) return e;
  const VoltChannel& v = config_.volts[sensor - 1];
  Set(StoreBank(v.at), v.at.reg, RawFromAffine(v.f, volts));
  return {};
}

std::string SensorChip::SetTemp(std::size_t sensor, TempProfile profile) {
  if (std::string e = CheckSensor(sensor, config_.temps.size(), "temperature"); !e.empty()) return e;
  if (profile.steps.empty()) return "a temperature needs at least one value";
  if (profile.every == 0) return "a temperature step lasts at least one read";
  temps_[sensor - 1] = std::move(profile);
  tempReads_[sensor - 1] = 0;
  return {};
}

std::string SensorChip::SetFan(std::size_t sensor, FanSetting fan, unsigned divisor) {
  if (std::string e = CheckSensor(sensor, config_.fans.size(), "fan"); !e.empty()) return e;
  if (!(fan.rpm >= 0) || fan.rpm > 1e6) return "a fan speed is 0..1000000 RPM";
  if (fan.pwm >= 0 && static_cast<std::size_t>(fan.pwm) >= config_.pwms.size()) {
    return "PWM output " + std::to_string(fan.pwm) + " does not exist (the chip has " +
           std::to_string(config_.pwms.size()) + ")";
  }
  const DivField& d = config_.fans[sensor - 1].div;
  if (divisor != 0) {
    const bool power = (divisor & (divisor - 1)) == 0;
    unsigned code = 0;
    while (power && (1u << code) < divisor) ++code;
    bool allowed = power;
    if (d.eightOrTwo) {
      allowed = allowed && (code == 1 || code == 3);
    } else if (d.width == 0) {
      allowed = allowed && code == d.fixedCode;
    } else {
      allowed = allowed && code <= (d.hasHigh ? 7u : (1u << d.width) - 1);
    }
    if (!allowed) {
      return "divisor " + std::to_string(divisor) + " is not possible for fan " + std::to_string(sensor);
    }
    SetDivisorCode(d, code);
  }
  fans_[sensor - 1] = fan;
  return {};
}

}  // namespace emulator
