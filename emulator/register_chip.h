// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "emulator/board_json.h"
#include "emulator/device.h"

// A monitoring chip emulated as a file of 256 byte registers per bank, reached
// through the ISA pair or at an SMBus address. Chip models derive from it:
// they give the bank layout and override OnRead/OnWrite for registers that do
// more than hold a byte (ids, readings computed from physical values, fans
// that follow the PWM duty).
namespace emulator {

struct BankLayout {
  // The register whose low bits (BankMask) select the bank of the banked
  // registers; none for a chip with one bank.
  std::optional<std::uint8_t> bankSelect;
  std::uint8_t bankMask = 0x07;
  // Registers that exist once per bank; all others are shared by all banks.
  std::bitset<256> banked;
  unsigned bankCount = 1;
};

class RegisterChip : public IsaDevice, public SmbusDevice {
 public:
  explicit RegisterChip(BankLayout layout = {});

  const BankLayout& layout() const { return layout_; }

  // The generic register contents of a board file, taken from config:
  //   "banks": {"<bank>": {"<register>": value, ...}, ...}
  //   "dumps": {"<bank>": "<isadump/i2cdump text>" or ["line", ...]}
  // Dumps load first, single registers then override them. False on a bad
  // entry, reported through config.
  bool LoadContents(ObjectReader& config);

  // Bank in force now: the bank-select register's bits, 0 without one.
  unsigned SelectedBank() const;

  // The stored bytes, as a model or a test sets them up; out-of-range banks
  // read 0xFF and ignore writes.
  std::uint8_t Get(unsigned bank, std::uint8_t reg) const;
  void Set(unsigned bank, std::uint8_t reg, std::uint8_t value);
  // An unreadable register does not answer on the SMBus and reads 0xFF on the ISA pair.
  void SetUnreadable(unsigned bank, std::uint8_t reg, bool unreadable);
  bool Unreadable(unsigned bank, std::uint8_t reg) const;

  // IsaDevice
  std::uint8_t ReadRegister(std::uint8_t index) override;
  void WriteRegister(std::uint8_t index, std::uint8_t value) override;
  // SmbusDevice
  std::optional<std::uint8_t> ReadByteData(std::uint8_t command) override;
  bool WriteByteData(std::uint8_t command, std::uint8_t value) override;

 protected:
  // One register access from the bus, bank already resolved (0 for shared
  // registers). The defaults read and write the store.
  virtual std::uint8_t OnRead(unsigned bank, std::uint8_t reg) { return Get(bank, reg); }
  virtual void OnWrite(unsigned bank, std::uint8_t reg, std::uint8_t value) { Set(bank, reg, value); }

  // The bank that holds reg now: 0 for a shared register.
  unsigned BankOf(std::uint8_t reg) const { return layout_.banked[reg] ? SelectedBank() : 0; }

 private:
  BankLayout layout_;
  std::vector<std::array<std::uint8_t, 256>> regs_;
  std::vector<std::bitset<256>> unreadable_;
};

}  // namespace emulator
