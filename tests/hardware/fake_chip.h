// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emulator/device.h"

// A monitoring chip as small as the tests need: 256 byte registers, 0x50..0x5F
// once per bank selected by the low three bits of 0x4E, an optional vendor id
// answered at 0x4F by bit 7 of 0x4E (as the Winbond family does), SMBus reads
// that can be made to fail, and a log of every access as text ("R27",
// "W4E=05"), so a test compares the sequence with the register list.
class FakeChip : public emulator::IsaDevice, public emulator::SmbusDevice {
 public:
  static constexpr std::uint8_t kBankReg = 0x4E;

  std::uint8_t Bank() const { return regs_[0][kBankReg] & 7u; }
  std::uint8_t Get(std::uint8_t reg, unsigned bank = 0) const { return regs_[Banked(reg) ? bank : 0][reg]; }
  void Set(std::uint8_t reg, std::uint8_t value, unsigned bank = 0) {
    regs_[Banked(reg) ? bank : 0][reg] = value;
  }
  void SetVendor(std::uint16_t vendor) { vendor_ = vendor; }
  void FailSmbus(std::uint8_t reg) { failing_.set(reg); }
  void ClearLog() { log_.clear(); }
  const std::vector<std::string>& Log() const { return log_; }
  // Sees every write, after it is stored.
  std::function<void(std::uint8_t reg, std::uint8_t value)> onWrite;

  std::uint8_t ReadRegister(std::uint8_t index) override { return Read(index); }
  void WriteRegister(std::uint8_t index, std::uint8_t value) override { Write(index, value); }
  std::optional<std::uint8_t> ReadByteData(std::uint8_t command) override {
    if (failing_.test(command)) return std::nullopt;
    return Read(command);
  }
  bool WriteByteData(std::uint8_t command, std::uint8_t value) override {
    Write(command, value);
    return true;
  }

 private:
  static bool Banked(std::uint8_t reg) { return reg >= 0x50 && reg <= 0x5F; }
  static std::string Hex(unsigned v) {
    static const char* digits = "0123456789ABCDEF";
    return {digits[(v >> 4) & 15], digits[v & 15]};
  }
  std::uint8_t Read(std::uint8_t reg) {
    log_.push_back("R" + Hex(reg));
    if (reg == 0x4F && vendor_) {
      return static_cast<std::uint8_t>((regs_[0][kBankReg] & 0x80) != 0 ? *vendor_ >> 8 : *vendor_);
    }
    return regs_[Banked(reg) ? Bank() : 0][reg];
  }
  void Write(std::uint8_t reg, std::uint8_t value) {
    log_.push_back("W" + Hex(reg) + "=" + Hex(value));
    regs_[Banked(reg) ? Bank() : 0][reg] = value;
    if (onWrite) onWrite(reg, value);
  }

  std::array<std::array<std::uint8_t, 256>, 8> regs_{};
  std::optional<std::uint16_t> vendor_;
  std::bitset<256> failing_;
  std::vector<std::string> log_;
};
