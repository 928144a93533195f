// SPDX-License-Identifier: Apache-2.0
#include "emulator/register_chip.h"

#include "emulator/register_dump.h"

namespace emulator {

RegisterChip::RegisterChip(BankLayout layout) : layout_(layout) {
  if (layout_.bankCount == 0) layout_.bankCount = 1;
  // The bank-select register itself must stay reachable from every bank.
  if (layout_.bankSelect) layout_.banked.reset(*layout_.bankSelect);
  regs_.assign(layout_.bankCount, {});
  unreadable_.assign(layout_.bankCount, {});
}

unsigned RegisterChip::SelectedBank() const {
  if (!layout_.bankSelect) return 0;
  return regs_[0][*layout_.bankSelect] & layout_.bankMask;
}

std::uint8_t RegisterChip::Get(unsigned bank, std::uint8_t reg) const {
  return bank < regs_.size() ? regs_[bank][reg] : 0xFF;
}

void RegisterChip::Set(unsigned bank, std::uint8_t reg, std::uint8_t value) {
  if (bank < regs_.size()) regs_[bank][reg] = value;
}

void RegisterChip::SetUnreadable(unsigned bank, std::uint8_t reg, bool unreadable) {
  if (bank < unreadable_.size()) unreadable_[bank][reg] = unreadable;
}

bool RegisterChip::Unreadable(unsigned bank, std::uint8_t reg) const {
  return bank >= unreadable_.size() || unreadable_[bank][reg];
}

std::uint8_t RegisterChip::ReadRegister(std::uint8_t index) {
  const unsigned bank = BankOf(index);
  return Unreadable(bank, index) ? 0xFF : OnRead(bank, index);
}

void RegisterChip::WriteRegister(std::uint8_t index, std::uint8_t value) {
  const unsigned bank = BankOf(index);
  if (bank < regs_.size()) OnWrite(bank, index, value);
}

std::optional<std::uint8_t> RegisterChip::ReadByteData(std::uint8_t command) {
  const unsigned bank = BankOf(command);
  if (Unreadable(bank, command)) return std::nullopt;
  return OnRead(bank, command);
}

bool RegisterChip::WriteByteData(std::uint8_t command, std::uint8_t value) {
  const unsigned bank = BankOf(command);
  if (bank >= regs_.size()) return false;
  OnWrite(bank, command, value);
  return true;
}

namespace {

bool BankNumber(ObjectReader& config, const std::string& place, const std::string& key, unsigned count,
                unsigned& bank) {
  std::uint32_t n = 0;
  if (!ParseNumberText(key, n) || n >= count) {
    config.errors().Fail(place,
                         "no bank \"" + key + "\" on this chip (banks 0.." + std::to_string(count - 1) + ")");
    return false;
  }
  bank = n;
  return true;
}

}  // namespace

bool RegisterChip::LoadContents(ObjectReader& config) {
  if (const nlohmann::json* dumps = config.Take("dumps")) {
    const std::string place = config.PlaceOf("dumps");
    ObjectReader banks(*dumps, place, config.errors());
    if (!banks.ok()) return false;
    for (const auto& item : dumps->items()) {
      const std::string at = banks.PlaceOf(item.key());
      banks.Take(item.key());
      unsigned bank = 0;
      if (!BankNumber(config, at, item.key(), layout_.bankCount, bank)) return false;
      std::string text;
      if (item.value().is_string()) {
        text = item.value().get<std::string>();
      } else if (item.value().is_array()) {
        for (const auto& line : item.value()) {
          if (!line.is_string()) {
            config.errors().Fail(at, "a dump is a string or an array of lines (strings)");
            return false;
          }
          text += line.get<std::string>();
          text += '\n';
        }
      } else {
        config.errors().Fail(at, "a dump is a string or an array of lines (strings)");
        return false;
      }
      RegisterDump dump;
      std::string error;
      if (!ParseRegisterDump(text, dump, error)) {
        config.errors().Fail(at, "bad register dump, " + error);
        return false;
      }
      for (unsigned reg = 0; reg < 256; ++reg) {
        const auto r = static_cast<std::uint8_t>(reg);
        Set(bank, r, dump[reg].value_or(0xFF));
        SetUnreadable(bank, r, !dump[reg].has_value());
      }
    }
  }
  if (const nlohmann::json* banks = config.Take("banks")) {
    ObjectReader bankList(*banks, config.PlaceOf("banks"), config.errors());
    if (!bankList.ok()) return false;
    for (const auto& item : banks->items()) {
      const std::string at = bankList.PlaceOf(item.key());
      bankList.Take(item.key());
      unsigned bank = 0;
      if (!BankNumber(config, at, item.key(), layout_.bankCount, bank)) return false;
      ObjectReader regs(item.value(), at, config.errors());
      if (!regs.ok()) return false;
      for (const auto& reg : item.value().items()) {
        std::uint32_t index = 0;
        if (!ParseNumberText(reg.key(), index) || index > 0xFF) {
          config.errors().Fail(regs.PlaceOf(reg.key()), "not a register number 0x00..0xFF");
          return false;
        }
        std::uint32_t value = 0;
        if (!regs.Number(reg.key(), 0, 0xFF, value)) return false;
        Set(bank, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(value));
        SetUnreadable(bank, static_cast<std::uint8_t>(index), false);
      }
    }
  }
  return config.ok();
}

}  // namespace emulator
