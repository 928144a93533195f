// SPDX-License-Identifier: Apache-2.0
#include "emulator/register_chip.h"

#include <gmock/gmock.h>

#include "emulator/board.h"
#include "emulator/register_dump.h"

namespace {

using emulator::ParseRegisterDump;
using emulator::RegisterDump;

// i2cdump output, with its character column and unreadable registers.
constexpr const char* kI2cDump = R"(     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef
00: 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f    ................
10: 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f    ................
20: 7f 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f    ?!"#$%&'()*+,-./
30: 30 31 32 33 34 35 36 37 38 39 3a 3b 3c 3d 3e 3f    0123456789:;<=>?
40: 40 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 80 5c    @ABCDEFGHIJKLM?\
50: XX XX XX XX XX XX XX XX XX XX XX XX XX XX XX XX    XXXXXXXXXXXXXXXX
60: 60 61 62 63 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f    `abcdefghijklmno
70: 70 71 72 73 74 75 76 77 78 79 7a 7b 7c 7d 7e 7f    pqrstuvwxyz{|}~?
80: ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff    ................
90: ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff    ................
a0: ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff    ................
b0: ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff    ................
c0: ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff    ................
d0: ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff    ................
e0: ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff    ................
f0: ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff AB    ................
)";

std::string Rows(const std::string& row00) {
  std::string text = row00 + "\n";
  for (int row = 1; row < 16; ++row) {
    char line[64];
    std::snprintf(line, sizeof line, "%x0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n", row);
    text += line;
  }
  return text;
}

TEST(RegisterDumpTest, ReadsI2cdumpOutput) {
  RegisterDump dump;
  std::string error;
  ASSERT_TRUE(ParseRegisterDump(kI2cDump, dump, error)) << error;
  EXPECT_EQ(dump[0x00], 0x00);
  EXPECT_EQ(dump[0x20], 0x7F);
  EXPECT_EQ(dump[0x4E], 0x80);
  EXPECT_EQ(dump[0x4F], 0x5C);
  EXPECT_FALSE(dump[0x50].has_value());
  EXPECT_FALSE(dump[0x5F].has_value());
  EXPECT_EQ(dump[0xFF], 0xAB);
}

TEST(RegisterDumpTest, RejectsWhatIsNoDump) {
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {Rows("00: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"), "line 1: row 00: has fewer than 16 bytes"},
      {Rows("00: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 1"),
       "line 1: \"1\" is not a byte (two hex digits or XX)"},
      {Rows("00: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0g"),
       "line 1: \"0g\" is not a byte (two hex digits or XX)"},
      {Rows("10: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"), "line 2: row 10: appears twice"},
      {Rows("WARNING! This program can confuse your I2C bus"),
       "line 1: expected a row \"00:\" to \"f0:\", found \"WARNING!\""},
      {"", "row 00: missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    RegisterDump dump;
    std::string error;
    EXPECT_FALSE(ParseRegisterDump(c.text, dump, error));
    EXPECT_EQ(error, c.error);
  }
}

// A Winbond-like layout: bank select at 0x4E, 0x50..0x5F banked.
emulator::BankLayout Winbond() {
  emulator::BankLayout layout;
  layout.bankSelect = 0x4E;
  layout.bankCount = 3;
  for (int r = 0x50; r <= 0x5F; ++r) layout.banked.set(static_cast<std::size_t>(r));
  return layout;
}

TEST(RegisterChipTest, BankedRegistersFollowTheBankSelect) {
  emulator::RegisterChip chip(Winbond());
  chip.Set(0, 0x50, 0x10);
  chip.Set(1, 0x50, 0x11);
  chip.Set(2, 0x50, 0x12);
  chip.Set(0, 0x20, 0x99);
  for (unsigned bank : {0u, 1u, 2u}) {
    chip.WriteRegister(0x4E, static_cast<std::uint8_t>(0x80 | bank));  // high bit is no bank bit
    EXPECT_EQ(chip.SelectedBank(), bank);
    EXPECT_EQ(chip.ReadRegister(0x50), 0x10 + bank);
    EXPECT_EQ(chip.ReadByteData(0x20), 0x99);  // shared by all banks
    EXPECT_EQ(chip.ReadRegister(0x4E), 0x80 | bank);
  }
  chip.WriteRegister(0x4E, 0x01);
  EXPECT_TRUE(chip.WriteByteData(0x5F, 0x42));
  EXPECT_EQ(chip.Get(1, 0x5F), 0x42);
  EXPECT_EQ(chip.Get(0, 0x5F), 0x00);
  // A bank the chip does not have: banked registers read all ones, writes are refused.
  chip.WriteRegister(0x4E, 0x05);
  EXPECT_EQ(chip.ReadRegister(0x50), 0xFF);
  EXPECT_FALSE(chip.ReadByteData(0x50).has_value());
  EXPECT_FALSE(chip.WriteByteData(0x50, 0x01));
}

TEST(RegisterChipTest, BoardFileContentsDumpsThenSingleRegisters) {
  std::string error;
  nlohmann::json config = {{"model", "registers"},
                           {"bank_select", "0x4E"},
                           {"banked", {"0x50", "0x5F"}},
                           {"dumps", {{"1", kI2cDump}}},
                           {"banks", {{"1", {{"0x51", "0x33"}}}, {"0", {{"0x50", 7}}}}}};
  auto board = emulator::LoadBoardText(nlohmann::json{{"isa", config}}.dump(), "b", error);
  ASSERT_TRUE(board) << error;
  auto* chip = dynamic_cast<emulator::RegisterChip*>(board->isa.get());
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->layout().bankCount, 8u);
  EXPECT_EQ(chip->Get(1, 0x20), 0x7F);
  EXPECT_TRUE(chip->Unreadable(1, 0x50));
  EXPECT_FALSE(chip->Unreadable(1, 0x51));  // given singly after the dump
  EXPECT_EQ(chip->Get(1, 0x51), 0x33);
  EXPECT_EQ(chip->Get(0, 0x50), 7);
  chip->WriteRegister(0x4E, 1);
  EXPECT_EQ(chip->ReadRegister(0x50), 0xFF);
  EXPECT_FALSE(chip->ReadByteData(0x50).has_value());
  EXPECT_EQ(chip->ReadByteData(0x51), 0x33);
}

}  // namespace
