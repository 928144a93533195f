// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "emulator/chip_factory.h"
#include "emulator/sensor_chip.h"

namespace emulator {
namespace {

using nlohmann::json;

// A chip as a board file's "isa" object makes it (parsed from text, as a file is).
std::shared_ptr<SensorChip> Make(const json& obj) {
  const json parsed = json::parse(obj.dump());
  BoardErrors errors;
  ObjectReader config(parsed, "/isa", errors);
  auto chip = std::dynamic_pointer_cast<SensorChip>(MakeChip(config, ChipSite{true, 0}));
  EXPECT_TRUE(chip) << errors.message();
  return chip;
}

TEST(ChipModel, WinbondVendorBytesFollowBit7OfBankSelectAndBanksAreSeparate) {
  auto chip = Make({{"model", "W83627HF"}});
  chip->WriteRegister(0x4E, 0x80);
  EXPECT_EQ(chip->ReadRegister(0x4F), 0x5C);
  EXPECT_EQ(chip->ReadRegister(0x58), 0x21);  // bit 7 set, still bank 0
  chip->WriteRegister(0x4E, 0x00);
  EXPECT_EQ(chip->ReadRegister(0x4F), 0xA3);

  chip->WriteRegister(0x20, 0x11);  // outside the banked window
  chip->WriteRegister(0x50, 0xAA);  // bank 0
  chip->WriteRegister(0x4E, 0x05);
  EXPECT_EQ(chip->ReadRegister(0x20), 0x11);
  EXPECT_NE(chip->ReadRegister(0x58), 0x21);  // bank 5's 0x58 is another register
  chip->WriteRegister(0x50, 0xBB);
  EXPECT_EQ(chip->ReadRegister(0x4E), 0x05);
  EXPECT_EQ(chip->Peek({0, 0x50}), 0xAA);
  EXPECT_EQ(chip->Peek({5, 0x50}), 0xBB);
}

TEST(ChipModel, AsusVendorsAndUnbankedChips) {
  struct Case {
    const char* model;
    std::uint8_t high, low;
  };
  for (const Case& c :
       {Case{"AS99127F rev1", 0x12, 0xC3}, Case{"AS99127F rev2", 0x5C, 0xA3}, Case{"ASB100", 0x06, 0x94}}) {
    auto chip = Make({{"model", c.model}});
    chip->WriteByteData(0x4E, 0x80);
    EXPECT_EQ(chip->ReadByteData(0x4F), c.high) << c.model;
    chip->WriteByteData(0x4E, 0x00);
    EXPECT_EQ(chip->ReadByteData(0x4F), c.low) << c.model;
    EXPECT_EQ(chip->ReadByteData(0x58), 0x31) << c.model;
  }
  // An LM87 has no banks: 0x4E and 0x4F are plain registers.
  auto lm87 = Make({{"model", "LM87"}});
  lm87->WriteByteData(0x4E, 0x80);
  EXPECT_EQ(lm87->ReadByteData(0x4F), 0x00);
  EXPECT_EQ(lm87->ReadByteData(0x3E), 0x02);
  EXPECT_EQ(lm87->ReadByteData(0x3F), 0x06);
}

TEST(ChipModel, FansFollowTheirPwmOutput) {
  // Two fans on output 1 (register 0x5B, bank 0) and one fan on no output.
  auto chip = Make(
      {{"model", "W83627HF"}, {"fans", {{{"rpm", 4000}, {"pwm", 1}}, {{"rpm", 3000}, {"pwm", 1}}, 2500}}});
  chip->WriteRegister(0x4E, 0x00);
  EXPECT_EQ(chip->ReadRegister(0x28), FanCountFromRpm(4000, 2));
  chip->WriteRegister(0x5B, 128);
  EXPECT_DOUBLE_EQ(chip->FanRpmNow(1), 4000 * 128 / 255.0);
  EXPECT_DOUBLE_EQ(chip->FanRpmNow(2), 3000 * 128 / 255.0);
  EXPECT_EQ(chip->ReadRegister(0x29), FanCountFromRpm(3000 * 128 / 255.0, 2));
  EXPECT_EQ(chip->ReadRegister(0x2A), FanCountFromRpm(2500, 2));
  // A PWM register of another bank is not the output.
  chip->WriteRegister(0x4E, 0x01);
  chip->WriteRegister(0x5B, 0);
  EXPECT_DOUBLE_EQ(chip->FanRpmNow(1), 4000 * 128 / 255.0);
  chip->WriteRegister(0x4E, 0x00);
  chip->WriteRegister(0x5B, 0);
  EXPECT_EQ(chip->ReadRegister(0x28), 255);  // stopped
}

TEST(ChipModel, TemperatureStepsAdvanceByReads) {
  auto chip = Make({{"model", "LM90"}, {"temps", {json{{"steps", {30, 40, 50}}, {"every", 2}}, -5}}});
  const int expected[] = {30, 30, 40, 40, 50, 50, 50};
  for (int e : expected) EXPECT_EQ(static_cast<std::int8_t>(*chip->ReadByteData(0x00)), e);
  EXPECT_EQ(chip->ReadByteData(0x01), 0xFB);
}

TEST(ChipModel, DivisorBitsOfEachLayout) {
  struct Case {
    const char* model;
    int fan;
    unsigned divisor;
    std::uint8_t bank, reg;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {"W83627HF", 1, 8, 0, 0x47, 0x70},    // code 3 in bits 5..4, fan 2 keeps code 1
      {"W83627HF", 1, 16, 0, 0x5D, 0x20},   // code 4: bit 2 in 0x5D bit 5
      {"W83627HF", 3, 128, 0, 0x4B, 0xC0},  // code 7
      {"W83627HF", 3, 128, 0, 0x5D, 0x80},
      {"W83627EHF", 4, 32, 0, 0x4C, 0x80},  // code 5: low bits 01 in 0x59, bit 2 in 0x4C bit 7
      {"W83627EHF", 4, 32, 0, 0x59, 0x05},
      {"W83627EHF", 5, 64, 0, 0x59, 0x89},  // code 6: 10 in bits 3..2, bit 2 in 0x59 bit 7; fan 4 keeps 01
      {"W83781D", 2, 8, 0, 0x47, 0xD0},
      {"IT8712F", 2, 32, 0, 0x0B, 0x29},  // code 5 in bits 5..3
      {"IT8712F", 3, 8, 0, 0x0B, 0x49},   // bit 6: 8
  };
  for (const Case& c : cases) {
    json fans = json::array();
    for (int i = 1; i < c.fan; ++i) fans.push_back(nullptr);
    fans.push_back({{"rpm", 1000}, {"divisor", c.divisor}});
    auto chip = Make({{"model", c.model}, {"fans", fans}});
    EXPECT_EQ(chip->Peek({c.bank, c.reg}), c.expected)
        << c.model << " fan " << c.fan << " divisor " << c.divisor;
  }
}

TEST(ChipModel, Lm75InverseMeetsTheMonitorsConversionOverTheWholeRange) {
  // The monitor reads t and shows ceil(t * 30 / 43 + 25).
  for (int celsius = -64; celsius <= 114; ++celsius) {
    const int t = static_cast<std::int8_t>(Lm75RawFromCelsius(celsius));
    EXPECT_EQ(static_cast<int>(std::ceil(t * 30 / 43.0 + 25)), celsius) << celsius;
  }
  EXPECT_EQ(Lm75RawFromCelsius(8), 0xE7);
  EXPECT_EQ(Lm75RawFromCelsius(43), 25);
}

TEST(ChipModel, DumpsGiveWholeBanksAndXxIsUnreadable) {
  std::string dump = "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n";
  for (int row = 0; row < 16; ++row) {
    char line[80];
    std::snprintf(line, sizeof line, "%02x:", row * 16);
    dump += line;
    for (int col = 0; col < 16; ++col) {
      if (row == 0 && col == 3) {
        dump += " XX";
      } else {
        std::snprintf(line, sizeof line, " %02x", (row * 16 + col) ^ 0x5A);
        dump += line;
      }
    }
    dump += "    ................\n";
  }
  auto chip = Make({{"model", "LM75"}, {"dumps", {{"0", dump}}}, {"banks", {{"0", {{"0x10", "0x00"}}}}}});
  EXPECT_EQ(chip->ReadByteData(0x01), 0x01 ^ 0x5A);
  EXPECT_EQ(chip->ReadByteData(0xFF), 0xFF ^ 0x5A);
  EXPECT_EQ(chip->ReadByteData(0x03), std::nullopt);
  EXPECT_EQ(chip->ReadRegister(0x03), 0xFF);
  EXPECT_EQ(chip->ReadByteData(0x10), 0x00);  // single registers come after the dump
}

TEST(ChipModel, BadSensorValuesAreNamedByPlace) {
  struct Case {
    json obj;
    const char* message;
  };
  const Case cases[] = {
      {{{"model", "W83627THF"}, {"volts", {1, 2, 3, 4, 5}}}, "/isa/volts/4: voltage sensor 5 does not exist"},
      {{{"model", "LM75"}, {"temps", {300}}}, "/isa/temps/0: temperatures are whole degrees"},
      {{{"model", "LM90"}, {"temps", {{{"steps", json::array()}}}}}, "/isa/temps/0: a temperature needs"},
      {{{"model", "LM90"}, {"temps", {{{"steps", {1}}, {"every", 0}}}}}, "/isa/temps/0/every"},
      {{{"model", "LM90"}, {"temps", {{{"step", {1}}}}}}, "/isa/temps/0/steps"},
      {{{"model", "W83627HF"}, {"fans", {{{"rpm", 1000}, {"pwm", 2}}}}},
       "/isa/fans/0: PWM output 2 does not exist"},
      {{{"model", "W83627HF"}, {"fans", {{{"rpm", -5}}}}}, "/isa/fans/0: a fan speed is"},
      {{{"model", "W83697HF"}, {"fans", {nullptr, nullptr, {{"rpm", 1}, {"divisor", 2}}}}},
       "/isa/fans/2: divisor 2 is not possible"},
      {{{"model", "W83627HF"}, {"fans", {{{"rpm", 1000}, {"divisor", 3}}}}},
       "/isa/fans/0: divisor 3 is not possible"},
      {{{"model", "LM90"}, {"vendor", "0x5CA3"}}, "/isa/vendor: this chip has no vendor id"},
      {{{"model", "W83627HF"}, {"vendor", "0x15CA3"}}, "/isa/vendor: expected a 16-bit vendor id"},
  };
  for (const Case& c : cases) {
    const json parsed = json::parse(c.obj.dump());
    BoardErrors errors;
    ObjectReader config(parsed, "/isa", errors);
    EXPECT_EQ(MakeChip(config, ChipSite{true, 0}), nullptr) << c.obj.dump();
    EXPECT_NE(errors.message().find(c.message), std::string::npos) << errors.message();
  }
}

}  // namespace
}  // namespace emulator
