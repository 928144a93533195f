// SPDX-License-Identifier: Apache-2.0
#include "hardware/readout.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "hardware/chipkind.h"
#include "hardware/conversions.h"
#include "tests/hardware/hardware_fixture.h"

namespace {

std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

TEST(FanRpmTest, CeilingOfTheQuotientAndNoReadingForEmptyCounts) {
  struct Case {
    std::int32_t count, divisor, rpm;
  };
  const Case cases[] = {
      {135, 2, 5000},  {136, 2, 4964}, {0, 2, 0},       {255, 2, 0},    {255, 1, 0},
      {1, 1, 1350000}, {65535, 1, 21}, {65535, 128, 1}, {100, 8, 1688}, {254, 128, 42},
  };
  for (const Case& c : cases) EXPECT_EQ(FanRpm(c.count, c.divisor), c.rpm) << c.count << "/" << c.divisor;
}

TEST(Lm75CelsiusTest, ScaledAndRoundedUp) {
  struct Case {
    std::int32_t raw, celsius;
  };
  const Case cases[] = {{25, 43}, {-25, 8}, {0, 25}, {127, 114}, {-128, -64}, {-1, 25}, {1, 26}};
  for (const Case& c : cases) EXPECT_EQ(Lm75Celsius(c.raw), c.celsius) << c.raw;
}

class ReadoutTest : public HardwareTest {};

// The whole register list of one W83627HF refresh, in order, and nothing else
// on the ports: four port operations per register access. Register 0x5D is
// read once; its divisor bits come from that read.
TEST_F(ReadoutTest, WinbondReadoutTouchesExactlyItsRegisterList) {
  auto chip = PlugIsa();
  chip->Set(0x5D, 0x80);
  const std::size_t c = ListChip(chip_kind::kW83627HF, kBusIsa);
  board_->ports.counters = {};

  ChipReadout(c);

  const std::vector<std::string> expected = Split(
      "W4E=00 R5D W5D=81 R20 R21 R22 R23 R24 R25 R26 W4E=05 R50 R51 R27 W4E=01 R50 W4E=02 R50 W4E=00 "
      "R47 R4B R28 R29 R2A");
  EXPECT_EQ(chip->Log(), expected);
  EXPECT_EQ(board_->ports.counters.Total(), 4 * expected.size());
  EXPECT_EQ(chip->Bank(), 0);
}

TEST_F(ReadoutTest, RegisterListsOfTheOtherFamilies) {
  struct Case {
    std::uint16_t kind;
    std::uint8_t bus;
    const char* registers;
  };
  const Case cases[] = {
      {chip_kind::kW83627EHF, kBusIsa,
       "W4E=00 R5D W5D=01 R20 R23 R21 W4E=05 R50 R51 R27 W4E=01 R50 W4E=02 R50 W4E=00 "
       "R47 R4B R59 R4C R28 R29 R2A R3F W4E=05 R53"},
      {chip_kind::kW83782D, kBusIsa,
       "W4E=00 R5D W5D=01 R20 R21 R22 R23 R24 R25 R26 W4E=05 R50 R51 R27 W4E=01 R50 W4E=02 R50 W4E=00 "
       "R47 R4B R28 R29 R2A"},
      {chip_kind::kW83783S, kBusIsa,
       "W4E=00 R5D W5D=01 R20 R22 R23 R24 R25 R26 W4E=05 R27 W4E=01 R50 W4E=00 R47 R4B R28 R29 R2A"},
      {chip_kind::kW83637HF, kBusIsa,
       "W4E=00 R5D W5D=01 R20 R22 R23 R21 R24 W4E=05 R50 R51 R27 W4E=01 R50 W4E=02 R50 W4E=00 "
       "R47 R4B R28 R29 R2A"},
      {chip_kind::kW83627THF, kBusIsa,
       "W4E=00 R5D W5D=01 R20 R22 W4E=05 R50 R51 R27 W4E=01 R50 W4E=02 R50 W4E=00 R47 R4B R28 R29 R2A"},
      // No bank-5 voltage: the bank switch still happens; no third temperature; no divisor register.
      {chip_kind::kAs99127fIsa, kBusIsa,
       "W4E=00 R5D W5D=01 R20 R22 W4E=05 R27 W4E=01 R50 W4E=00 R28 R29 R2A"},
      {chip_kind::kW83781D, kBusIsa,
       "W4E=00 R5D W5D=01 R20 R21 R22 R23 R24 R25 R26 W4E=05 R27 W4E=01 R50 W4E=02 R50 W4E=00 "
       "R47 R4B R28 R29 R2A"},
      {chip_kind::kW83697HF, kBusIsa,
       "W4E=00 R5D W5D=01 R20 R22 R23 R24 R25 R26 W4E=05 R50 R51 R27 W4E=01 R50 W4E=00 R47 R28 R29 R2A"},
      {chip_kind::kWinbondUnknown, kBusIsa, "R27 W4E=01 R50 W4E=00 R47 R5D R28 R29"},
      {chip_kind::kIte8712F, kBusIsa, "R28 R29 R2A R2B R0B R0D R0E R0F"},
      {chip_kind::kAs99127fRev2, kBusSmbus, "R20 R21 R22 R23 R24 R25 R26 R27 R47 R4B R28 R29 R2A"},
      {chip_kind::kLm87, kBusSmbus, "R20 R23 R24 R26 R27 R47 R28 R29"},
      {chip_kind::kLm90, kBusSmbus, "R00 R01"},
      {chip_kind::kLm75, kBusSmbus, "R00"},
      {0x1234, kBusSmbus, ""},  // an unknown kind reads nothing
  };
  for (const Case& k : cases) {
    ChipList = ChipListRecord{};
    board_->smbus.clear();
    auto chip = k.bus == kBusIsa ? PlugIsa() : PlugSmbus(0x2D);
    const std::size_t c = ListChip(k.kind, k.bus, k.bus == kBusSmbus ? 0x2D : 0);
    board_->ports.counters = {};
    ChipReadout(c);
    const std::vector<std::string> expected = Split(k.registers);
    EXPECT_EQ(chip->Log(), expected) << "kind " << k.kind;
    // On the ISA pair, four port operations per register access and no others.
    if (k.bus == kBusIsa) {
      EXPECT_EQ(board_->ports.counters.Total(), 4 * expected.size()) << "kind " << k.kind;
    }
  }
}

// Voltages against values worked out by hand from the formulas.
TEST_F(ReadoutTest, VoltageFormulasToTheDigits) {
  struct Case {
    std::uint16_t kind;
    std::uint8_t reg;
    unsigned bank;
    std::uint8_t raw;
    std::size_t sensor;
    double volts;
  };
  const Case cases[] = {
      {chip_kind::kW83627HF, 0x20, 0, 94, 1, 1.504},          // A
      {chip_kind::kW83627HF, 0x23, 0, 200, 4, 5.376344086},   // C  3.2 / 0.5952
      {chip_kind::kW83627HF, 0x24, 0, 200, 5, 12.16267579},   // B  3.2 / 0.2631
      {chip_kind::kW83627HF, 0x25, 0, 0, 6, -14.90899743},    // H
      {chip_kind::kW83627HF, 0x26, 0, 100, 7, -2.685355123},  // I  (1.6 - 2.45448) / 0.3182
      {chip_kind::kW83627HF, 0x50, 5, 200, 8, 4.848484848},   // E  3.2 / 0.66
      {chip_kind::kW83627HF, 0x51, 5, 190, 9, 3.04},          // A on bank 5
      {chip_kind::kW83782D, 0x50, 5, 200, 8, 5.376344086},    // C on bank 5
      {chip_kind::kW83781D, 0x25, 0, 200, 6, -11.12656467},   // F  -(3.2 / 0.2876)
      {chip_kind::kW83781D, 0x26, 0, 200, 7, -4.816375677},   // G  -(3.2 / 0.6644)
      {chip_kind::kW83637HF, 0x23, 0, 200, 3, 5.333333333},   // D
      {chip_kind::kW83637HF, 0x21, 0, 200, 4, 12.16267579},   // B read after D
      {chip_kind::kW83637HF, 0x24, 0, 200, 5, -0.5053},       // J  3.2 - 2.8998 - 0.8055
      {chip_kind::kW83627EHF, 0x20, 0, 200, 1, 1.6},          // K
      {chip_kind::kW83627EHF, 0x23, 0, 200, 2, 3.2},          // L
      {chip_kind::kW83627EHF, 0x21, 0, 200, 3, 10.56105611},  // M  1.6 / 0.1515
      {chip_kind::kW83627EHF, 0x51, 5, 100, 5, 1.6},          // L on bank 5
      {chip_kind::kW83627THF, 0x50, 5, 200, 3, 5.333333333},  // D on bank 5
      {chip_kind::kAs99127fRev1, 0x23, 0, 200, 4, 5.376},     // × 1.68
      {chip_kind::kAs99127fRev1, 0x24, 0, 200, 5, 12.16},     // × 3.8
      {chip_kind::kAs99127fRev1, 0x25, 0, 200, 6, -12.7040},  // -(× 3.97)
      {chip_kind::kAs99127fRev1, 0x26, 0, 100, 7, -2.4048},   // -(× 1.503)
      {chip_kind::kAsb100, 0x26, 0, 100, 7, -2.656},          // -(× 1.66)
      {chip_kind::kAs99127fRev2, 0x25, 0, 100, 6, -6.68},     // (1.6 - 3.6) × 5.14 + 3.6
      {chip_kind::kAs99127fRev2, 0x26, 0, 100, 7, -2.68},     // (1.6 - 3.6) × 3.14 + 3.6
      {chip_kind::kIte8705, 0x28, 0, 200, 1, 3.2},
      {chip_kind::kLm87, 0x20, 0, 100, 1, 1.3},
      {chip_kind::kLm87, 0x23, 0, 100, 2, 2.6},
      {chip_kind::kLm87, 0x24, 0, 200, 3, 12.5},
  };
  for (const Case& k : cases) {
    ChipList = ChipListRecord{};
    auto chip = PlugIsa();
    chip->Set(k.reg, k.raw, k.bank);
    const std::size_t c = ListChip(k.kind, kBusIsa);
    ChipReadout(c);
    EXPECT_NEAR(ChipList.Chips[c].Volts[k.sensor], k.volts, 2e-6 * (1 + std::abs(k.volts)))
        << "kind " << k.kind << " sensor " << k.sensor;
  }
}

TEST_F(ReadoutTest, TemperaturesAreSignedBytes) {
  auto chip = PlugIsa();
  chip->Set(0x27, 0xFF);
  chip->Set(0x50, 0x80, 1);
  chip->Set(0x50, 0x7F, 2);
  const std::size_t c = ListChip(chip_kind::kW83627HF, kBusIsa);
  ChipList.Chips[c].Temps[4] = 99;
  ChipReadout(c);
  const ChipEntry& e = ChipList.Chips[c];
  EXPECT_EQ(e.Temps[1], -1);
  EXPECT_EQ(e.Temps[2], -128);
  EXPECT_EQ(e.Temps[3], 127);
  EXPECT_EQ(e.Temps[4], 0);  // end mark
}

// Voltage and temperature end marks; what lies past the mark keeps its value.
TEST_F(ReadoutTest, WinbondEndMarks) {
  struct Case {
    std::uint16_t kind;
    std::size_t lastVolt, lastTemp;
  };
  const Case cases[] = {
      {chip_kind::kW83627THF, 4, 3}, {chip_kind::kW83627HF, 9, 3},    {chip_kind::kW83783S, 6, 2},
      {chip_kind::kW83627EHF, 5, 3}, {chip_kind::kAs99127fIsa, 2, 2},
  };
  for (const Case& k : cases) {
    ChipList = ChipListRecord{};
    auto chip = PlugIsa();
    for (std::uint8_t r = 0x20; r <= 0x26; ++r) chip->Set(r, 100);
    chip->Set(0x50, 100, 5);
    chip->Set(0x51, 100, 5);
    const std::size_t c = ListChip(k.kind, kBusIsa);
    ChipEntry& e = ChipList.Chips[c];
    e.Volts.fill(-99.0f);
    e.Temps.fill(-99);
    ChipReadout(c);
    for (std::size_t v = 1; v <= k.lastVolt; ++v) EXPECT_NE(e.Volts[v], -99.0f) << k.kind << " volt " << v;
    EXPECT_EQ(e.Volts[k.lastVolt + 1], 0.0f) << k.kind;
    for (std::size_t v = k.lastVolt + 2; v <= kMaxVolts; ++v)
      EXPECT_EQ(e.Volts[v], -99.0f) << k.kind << " " << v;
    EXPECT_EQ(e.Temps[k.lastTemp + 1], 0) << k.kind;
    for (std::size_t t = k.lastTemp + 2; t <= kMaxTemps; ++t) EXPECT_EQ(e.Temps[t], -99) << k.kind;
  }
}

TEST_F(ReadoutTest, WinbondBankAfterReadoutAndConfigBitSet) {
  struct Case {
    std::uint16_t kind;
    std::uint8_t bank;
  };
  const Case cases[] = {{chip_kind::kW83627HF, 0}, {chip_kind::kW83697HF, 0}, {chip_kind::kW83627EHF, 5}};
  for (const Case& k : cases) {
    ChipList = ChipListRecord{};
    auto chip = PlugIsa();
    chip->Set(0x5D, 0xE0);
    const std::size_t c = ListChip(k.kind, kBusIsa);
    ChipReadout(c);
    EXPECT_EQ(chip->Bank(), k.bank) << k.kind;
    EXPECT_EQ(chip->Get(0x5D), 0xE1) << k.kind;
  }
}

// Fan counts of 135 with the divisor the registers give; 135 * d RPM tells d.
TEST_F(ReadoutTest, FanDivisorCodes) {
  struct Case {
    std::uint16_t kind;
    std::uint8_t r47, r4B, r5D, r59, r4C, r0B;
    std::int32_t divisors[5];  // fans 1..5, 0 = not read
  };
  const Case cases[] = {
      // Two-bit codes only.
      {chip_kind::kW83781D, 0x90, 0xC0, 0xE0, 0, 0, 0, {2, 4, 8, 0, 0}},
      // Code bit 2 from 0x5D bits 5, 6, 7.
      {chip_kind::kW83627HF, 0x90, 0x40, 0xE0, 0, 0, 0, {32, 64, 32, 0, 0}},
      {chip_kind::kW83627HF, 0x00, 0x00, 0x00, 0, 0, 0, {1, 1, 1, 0, 0}},
      // Fan 3 of the W83697HF keeps divisor 4.
      {chip_kind::kW83697HF, 0xF0, 0x00, 0x60, 0, 0, 0, {128, 128, 4, 0, 0}},
      // Fans 4 and 5: 0x59 bits 1..0 with 0x4C bit 7, bits 3..2 with 0x59 bit 7.
      {chip_kind::kW83627EHF, 0x50, 0x40, 0x00, 0x89, 0x80, 0, {2, 2, 2, 32, 64}},
      // A chip id without a divisor row: divisor 4 for fans 1..3.
      {chip_kind::kAs99127fIsa, 0xFF, 0xFF, 0xFF, 0, 0, 0, {4, 4, 4, 0, 0}},
      // ASUS and LM87: two-bit codes; no 0x5D.
      {chip_kind::kAs99127fRev1, 0xF0, 0x80, 0xE0, 0, 0, 0, {8, 8, 4, 0, 0}},
      {chip_kind::kLm87, 0x60, 0, 0xFF, 0, 0, 0, {4, 2, 0, 0, 0}},
      // ITE: three-bit codes in 0x0B bits 2..0 and 5..3; fan 3 is 8 with bit 6, else 2.
      {chip_kind::kIte8712F, 0, 0, 0, 0, 0, 0x4D, {32, 2, 8, 0, 0}},
      {chip_kind::kIte8712F, 0, 0, 0, 0, 0, 0x3F, {128, 128, 2, 0, 0}},
      {chip_kind::kWinbondUnknown, 0x50, 0, 0x40, 0, 0, 0, {2, 32, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    ChipList = ChipListRecord{};
    auto chip = PlugIsa();
    chip->Set(0x47, k.r47);
    chip->Set(0x4B, k.r4B);
    chip->Set(0x5D, k.r5D);
    chip->Set(0x59, k.r59);
    chip->Set(0x4C, k.r4C);
    chip->Set(0x0B, k.r0B);
    for (const std::uint8_t r :
         {std::uint8_t{0x28}, std::uint8_t{0x29}, std::uint8_t{0x2A}, std::uint8_t{0x3F}, std::uint8_t{0x0D},
          std::uint8_t{0x0E}, std::uint8_t{0x0F}}) {
      chip->Set(r, 135);
    }
    chip->Set(0x53, 135, 5);
    const std::size_t c = ListChip(k.kind, kBusIsa);
    ChipReadout(c);
    for (std::size_t f = 0; f < 5; ++f) {
      const std::int32_t expected = k.divisors[f] == 0 ? 0 : FanRpm(135, k.divisors[f]);
      EXPECT_EQ(ChipList.Chips[c].Fans[f + 1], expected) << "kind " << k.kind << " fan " << f + 1;
    }
  }
}

TEST_F(ReadoutTest, Lm75AndLm90Temperatures) {
  auto lm75 = PlugSmbus(0x48);
  auto lm90 = PlugSmbus(0x4C);
  lm75->Set(0x00, 0xE7);
  lm90->Set(0x00, 0x2A);
  lm90->Set(0x01, 0xF6);
  const std::size_t a = ListChip(chip_kind::kLm75, kBusSmbus, 0x48);
  const std::size_t b = ListChip(chip_kind::kLm90, kBusSmbus, 0x4C);
  ChipReadout(a);
  ChipReadout(b);
  EXPECT_EQ(ChipList.Chips[a].Temps[1], 8);
  EXPECT_EQ(ChipList.Chips[b].Temps[1], 42);
  EXPECT_EQ(ChipList.Chips[b].Temps[2], -10);
}

// A failed SMBus read is converted as the value -1 stands for.
TEST_F(ReadoutTest, FailedSmbusReadsAreConvertedAsTheyStand) {
  auto chip = PlugSmbus(0x2D);
  for (unsigned r = 0; r < 256; ++r) chip->FailSmbus(static_cast<std::uint8_t>(r));
  const std::size_t c = ListChip(chip_kind::kAs99127fRev2, kBusSmbus, 0x2D);
  ChipReadout(c);
  const ChipEntry& e = ChipList.Chips[c];
  EXPECT_EQ(e.Temps[1], -1);
  EXPECT_FLOAT_EQ(e.Volts[1], static_cast<float>(65535 * 0.016));
  EXPECT_EQ(e.Fans[1], 3);  // 65535 with divisor 8 (code bits all set)
  EXPECT_LE(e.Fans[3], 21);
}

TEST_F(ReadoutTest, IndexOutsideTheListReadsNothing) {
  auto chip = PlugIsa();
  ListChip(chip_kind::kW83627HF, kBusIsa);
  ChipReadout(1);
  ChipReadout(8);
  ChipReadout(255);
  EXPECT_TRUE(chip->Log().empty());
}

}  // namespace
