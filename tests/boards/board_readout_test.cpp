// SPDX-License-Identifier: Apache-2.0
// Readout and fan control on emulated boards: the cases where one register more
// or less, or a bank left wrong, would go unseen by the per-board table.

#include <cmath>
#include <string>

#include "hardware/binding.h"
#include "hardware/detect.h"
#include "hardware/portio.h"
#include "hardware/update.h"
#include "tests/boards/board_fixture.h"

namespace {

using ReadoutOnBoards = BoardTest;

TEST_F(ReadoutOnBoards, ChipId31IsReadAsWinbondOnIsaAndAsAsusOnSmbus) {
  ASSERT_NO_FATAL_FAILURE(Load("as99127f-isa.json"));
  ASSERT_TRUE(DetectChips());
  const ChipEntry& isa = ChipList.Chips[0];
  EXPECT_EQ(isa.Kind, 0x0031);
  // Winbond readout: A(0x20) and A(0x22), then the end mark; temperatures 0x27 and bank 1.
  EXPECT_NEAR(isa.Volts[1], 1.75, 0.01);
  EXPECT_NEAR(isa.Volts[2], 3.3, 0.01);
  EXPECT_EQ(isa.Volts[3], 0.0f);
  EXPECT_EQ(isa.Temps[1], 42);
  EXPECT_EQ(isa.Temps[2], 35);
  EXPECT_EQ(isa.Temps[3], 0);
  EXPECT_NEAR(isa.Fans[1], 3000, 40);  // divisor 4, as the Winbond readout assumes for this id

  CloseBusMutexes();
  ASSERT_NO_FATAL_FAILURE(Load("as99127f-smbus.json"));
  ASSERT_TRUE(DetectChips());
  const ChipEntry& smb = ChipList.Chips[0];
  EXPECT_EQ(smb.Kind, 0x4003);
  // ASUS readout: seven voltages with the rev2 formulas for -12 V and -5 V.
  EXPECT_NEAR(smb.Volts[2], 2.5, 0.01);
  EXPECT_NEAR(smb.Volts[5], 12.0, 0.031);
  EXPECT_NEAR(smb.Volts[6], -12.0, 0.042);
  EXPECT_NEAR(smb.Volts[7], -5.0, 0.026);
  EXPECT_EQ(smb.Temps[1], 42);
}

TEST_F(ReadoutOnBoards, IsaSearchLeavesBankSelectAsItFoundIt) {
  for (const char* held : {"0x82", "0x05", "0x00"}) {
    ASSERT_NO_FATAL_FAILURE(LoadText(
        std::string(R"({"isa": {"model": "W83627HF", "banks": {"0": {"0x4E": ")") + held + R"("}}}})"));
    EXPECT_TRUE(IsaSearch());
    EXPECT_EQ(IndexedRead(IsaIndexPort, 0x4E), std::stoi(held, nullptr, 16)) << held;
    CloseBusMutexes();
  }
}

TEST_F(ReadoutOnBoards, WinbondEndMarksAndTheBankLeftSelected) {
  struct Case {
    const char* board;
    std::size_t lastVolt;
    std::size_t lastTemp;
    int bankAfter;
  };
  for (const Case& c :
       {Case{"w83627thf.json", 4, 3, 0}, Case{"w83627ehf.json", 5, 3, 5}, Case{"w83783s.json", 6, 2, 0}}) {
    SCOPED_TRACE(c.board);
    ASSERT_NO_FATAL_FAILURE(Load(c.board));
    ASSERT_TRUE(DetectChips());
    ChipEntry& chip = ChipList.Chips[0];
    chip.Volts[c.lastVolt + 1] = 99;
    chip.Volts[c.lastVolt + 2] = 77;
    chip.Temps[c.lastTemp + 1] = 55;
    UpdateCycle();
    EXPECT_EQ(chip.Volts[c.lastVolt + 1], 0.0f);   // the end mark
    EXPECT_EQ(chip.Volts[c.lastVolt + 2], 77.0f);  // never written
    EXPECT_EQ(chip.Temps[c.lastTemp + 1], 0);
    EXPECT_EQ(IndexedRead(IsaIndexPort, 0x4E) & 0x07, c.bankAfter);
    CloseBusMutexes();
  }
}

TEST_F(ReadoutOnBoards, RawRegisterBytesGoThroughTheConversions) {
  // Fan counts 135 and 136 with divisor 2 (code 1 in 0x47), an LM75 reading 0xE7.
  ASSERT_NO_FATAL_FAILURE(LoadText(R"({
    "chipset": {"lpc_device": "0x24D0", "smbus": {"io_base": "0x0400"}},
    "isa": {"model": "W83627HF", "banks": {"0": {"0x28": 135, "0x29": 136, "0x47": "0x50", "0x27": "0xFB"}}},
    "smbus": [{"address": "0x48", "model": "LM75", "banks": {"0": {"0x00": "0xE7"}}}]})"));
  ASSERT_TRUE(DetectChips());
  ASSERT_EQ(ChipList.Count, 2);
  EXPECT_EQ(ChipList.Chips[0].Fans[1], 5000);
  EXPECT_EQ(ChipList.Chips[0].Fans[2], 4964);
  EXPECT_EQ(ChipList.Chips[0].Temps[1], -5);
  EXPECT_EQ(ChipList.Chips[1].Temps[1], 8);
}

TEST_F(ReadoutOnBoards, ARegisterDumpReplays) {
  ASSERT_NO_FATAL_FAILURE(Load("w83627hf-dump.json"));
  ASSERT_TRUE(DetectChips());
  ASSERT_EQ(ChipList.Count, 1);
  const ChipEntry& chip = ChipList.Chips[0];
  EXPECT_EQ(chip.Name, "W83627HF");
  EXPECT_NEAR(chip.Volts[1], 1.504, 1e-4);     // 0x5E
  EXPECT_NEAR(chip.Volts[6], -12.0298, 1e-3);  // 0x23
  EXPECT_EQ(chip.Temps[1], 45);                // 0x2D
  EXPECT_EQ(chip.Temps[2], 0);                 // bank 1 was not dumped
  EXPECT_EQ(chip.Fans[1], 4500);               // count 0x96, divisor 2
  EXPECT_EQ(chip.Fans[2], 3375);               // count 0xC8
  EXPECT_EQ(chip.Fans[3], 0);                  // 0xFF: no fan
}

TEST_F(ReadoutOnBoards, FansFollowFanControlOverCycles) {
  // The CPU temperature (bank 1, sensor 2) climbs one degree per read across
  // the ramp around nominal 40; two fans hang on PWM output 0.
  ASSERT_NO_FATAL_FAILURE(LoadText(R"({
    "isa": {"model": "W83627HF",
            "temps": [30, {"steps": [33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46]}, 30],
            "fans": [{"rpm": 4000, "divisor": 8, "pwm": 0}, {"rpm": 3000, "divisor": 8, "pwm": 0}]}})"));
  ASSERT_TRUE(DetectChips());  // its cycle reads 33
  Param.FanControl[0].Enabled = 1;
  Param.FanControl[0].Source = kSourceCpu;
  Param.FanControl[0].Nominal = 40;

  const int duty[] = {0, 0, 10, 20, 31, 40, 50, 61, 70, 80, 90, 100, 100};
  const int pwm[] = {0, 0, 26, 51, 80, 102, 128, 156, 179, 204, 230, 255, 255};
  int lastByte = 255;
  for (int i = 0; i < 13; ++i) {
    SCOPED_TRACE("cycle at " + std::to_string(34 + i) + " degrees");
    UpdateCycle();
    const ChipEntry& chip = ChipList.Chips[0];
    ASSERT_EQ(chip.Temps[2], 34 + i);
    // The fans were read before this cycle's control step: they turn at the last duty.
    for (int fan : {1, 2}) {
      const double rpm = (fan == 1 ? 4000.0 : 3000.0) * lastByte / 255;
      const bool countable = rpm * 8 * 254 >= 1350000;
      if (countable) {
        EXPECT_NEAR(chip.Fans[fan], rpm, rpm * rpm * 8 / 2.7e6 + 1) << "fan " << fan;
      } else {
        EXPECT_EQ(chip.Fans[fan], 0) << "fan " << fan;
      }
    }
    EXPECT_EQ(ChipList.FanDuty[1], duty[i]);
    IndexedWrite(IsaIndexPort, 0x4E, 0x00);
    EXPECT_EQ(IndexedRead(IsaIndexPort, 0x5A), pwm[i]);
    lastByte = pwm[i];
  }

  // The last cycle left the fan at full duty; a slow one first, then the restore.
  SetPwm(0, 0, 10);
  IndexedWrite(IsaIndexPort, 0x4E, 0x00);
  EXPECT_EQ(IndexedRead(IsaIndexPort, 0x5A), 26);
  RestoreFans();
  IndexedWrite(IsaIndexPort, 0x4E, 0x00);
  EXPECT_EQ(IndexedRead(IsaIndexPort, 0x5A), 255);
}

// Boards whose registers hold what real chips hold: each quantity shows in its
// slot as the chip measured it.
TEST_F(ReadoutOnBoards, RealChipRegistersShowInTheirSlots) {
  struct Shown {
    SlotIndex slot;
    double value;
  };
  struct Case {
    const char* board;
    const char* name;
    std::uint16_t kind;
    std::vector<Shown> shown;
  };
  const Case cases[] = {
      // ITE's vendor id 0x90 in 0x58 on both parts; 0x5B is 0x12 on the IT8712F only.
      {"it8712f-dump.json",
       "ITE8712F",
       0x4080,
       {{kSlotVBat, 3.168}, {kSlotCpu, 45}, {kSlotSys, 40}, {kSlotCpuFan, 3000}}},
      {"it8705-dump.json", "ITE8705", 0x4090, {{kSlotVBat, 3.168}, {kSlotCpu, 45}, {kSlotCpuFan, 3000}}},
      // Fan 4 stopped (count 0xFF in 0x3F) beside its low limit of 10547 RPM in 0x3E;
      // +3.3V from 0x23 (3.3 V scale), +12V from 0x21 (12 V scale).
      {"w83627ehf-dump.json",
       "W83627EHF",
       0x00A1,
       {{kSlotCpuFan2, 0}, {kSlotCpuFan, 6250}, {kSlot3V3, 3.296}, {kSlot12V, 12.304}, {kSlotVCoreA, 1.2}}},
      // +3.3V from the direct input 0x22, +5V from 0x23, +12V from 0x21.
      {"w83637hf-dump.json", "W83637HF", 0x0080, {{kSlot3V3, 3.312}, {kSlot5V, 5.013}, {kSlot12V, 11.980}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    ASSERT_NO_FATAL_FAILURE(Load(c.board));
    ASSERT_TRUE(DetectChips());
    ASSERT_EQ(ChipList.Count, 1);
    EXPECT_EQ(ChipList.Chips[0].Name, c.name);
    EXPECT_EQ(ChipList.Chips[0].Kind, c.kind);
    for (const Shown& s : c.shown) {
      const SensorSlot& slot = Param.Slots[s.slot];
      double value = -1000;
      if (const std::int32_t* t = BoundTemp(slot); t && KindOfSlot(s.slot) == SlotKind::kTemp) value = *t;
      if (const float* v = BoundVolt(slot); v && KindOfSlot(s.slot) == SlotKind::kVolt) value = *v;
      if (const std::int32_t* f = BoundFan(slot); f && KindOfSlot(s.slot) == SlotKind::kFan) value = *f;
      EXPECT_NEAR(value, s.value, 0.001) << kSlotNames[s.slot];
    }
    CloseBusMutexes();
  }
}

}  // namespace
