// SPDX-License-Identifier: Apache-2.0
#include "hardware/detect.h"

#include <gtest/gtest.h>

#include <vector>

#include "hardware/chip_model.h"
#include "hardware/chipkind.h"
#include "settings/installdir.h"
#include "settings/log.h"
#include "settings/switches.h"
#include "tests/hardware/hardware_fixture.h"

namespace {

class DetectTest : public HardwareTest {
 protected:
  void SetUp() override {
    HardwareTest::SetUp();
    PresetSlots();
  }
  void NewCase() {
    ResetMachine();
    PresetSlots();
  }
  void PresetSlots() {
    // Disk slots hold disk numbers and are left alone; everything else starts bound somewhere.
    for (std::size_t i = 0; i < kSlotCount; ++i) {
      Param.Slots[i].Chip = KindOfSlot(i) == SlotKind::kDisk ? static_cast<std::uint8_t>(i - kSlotHd0) : 0;
      Param.Slots[i].Sensor = 1;
    }
    for (FanControlRec& f : Param.FanControl) f.PwmOutput = 1;
  }

  std::shared_ptr<FakeChip> IsaWinbond(std::uint16_t vendor, std::uint8_t id) {
    auto chip = PlugIsa();
    chip->SetVendor(vendor);
    chip->Set(kChipIdReg, id);
    return chip;
  }
  std::shared_ptr<FakeChip> Lm75(std::uint8_t address) {
    auto chip = PlugSmbus(address);
    for (std::uint8_t r = 0; r < 4; ++r) chip->Set(r, 0x20);
    return chip;
  }

  // Chip index and sensor of every slot named, 255 for unbound.
  static std::string Bindings(std::initializer_list<SlotIndex> slots) {
    std::string out;
    for (SlotIndex s : slots) {
      const SensorSlot& slot = Param.Slots[s];
      out += std::string(kSlotNames[s]) + "=";
      out += slot.Chip == kNotBound ? "-" : std::to_string(slot.Chip) + ":" + std::to_string(slot.Sensor);
      out += " ";
    }
    return out;
  }
  static std::string Counts(const ChipEntry& e) {
    return std::to_string(e.TempCount) + "/" + std::to_string(e.VoltCount) + "/" +
           std::to_string(e.FanCount) + "/" + std::to_string(e.PwmCount);
  }
  static std::vector<int> PwmOutputs() {
    std::vector<int> out;
    for (const FanControlRec& f : Param.FanControl) out.push_back(f.PwmOutput);
    return out;
  }
};

constexpr std::initializer_list<SlotIndex> kAllChipSlots = {
    kSlotCpu,    kSlotSys,    kSlotAux,     kSlotVCoreA,   kSlotVCoreB, kSlot2V5,  kSlot3V3,
    kSlot5V,     kSlot12V,    kSlotMinus5V, kSlotMinus12V, kSlot5VSB,   kSlotVBat, kSlotCpuFan,
    kSlotSysFan, kSlotAuxFan, kSlotCpuFan2, kSlotSysFan2,  kSlotAuxFan2};

std::vector<std::string> LogMessages(const std::string& path) {
  const std::string text = ReadFileText(path);
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end - start);
    const std::size_t gap = line.find("     ");
    out.push_back(gap == std::string::npos ? line : line.substr(gap + 5));
  }
  return out;
}

TEST_F(DetectTest, IsaWinbondWithItsLogLinesBindingsAndPwmOutputs) {
  auto chip = IsaWinbond(0x5CA3, 0x21);
  chip->Set(0x27, 45);
  InstallDir = root_.path();
  DebugMode = true;
  LogOpen();
  EXPECT_TRUE(DetectChips());
  LogClose();
  DebugMode = false;

  EXPECT_EQ(LogMessages(root_.File("debug.txt")),
            (std::vector<std::string>{"Log opened", "Search start...", "ISA search windbond...",
                                      "ISA reg $4F(l) =5C", "ISA reg $4F(h) =A3", "ISA winbond found id=21",
                                      "Detect Winbond model...", "found W83627HF", "ISA search asus...",
                                      "ISA search asb...", "Get SMB base address..", "Intel chipset detected",
                                      "SMB address=0400", "Log closed"}));
  ASSERT_EQ(ChipList.Count, 1);
  const ChipEntry& e = ChipList.Chips[0];
  EXPECT_EQ(e.Name, "W83627HF");
  EXPECT_EQ(e.Kind, 0x0021);
  EXPECT_EQ(e.Bus, kBusIsa);
  EXPECT_EQ(e.SmbAddress, 0);
  EXPECT_EQ(Counts(e), "3/9/3/2");
  EXPECT_EQ(
      Bindings(kAllChipSlots),
      "Cpu=0:2 Sys=0:1 Aux=0:3 VCoreA=0:1 VCoreB=0:2 +2.5V=- +3.3V=0:3 +5V=0:4 +12V=0:5 -5V=0:7 -12V=0:6 "
      "+5VSB=0:8 +VBAT=0:9 CpuFan=0:1 SysFan=0:2 AuxFan=0:3 CpuFan2=- SysFan2=- AuxFan2=- ");
  for (std::size_t d = 0; d < kDiskSlotCount; ++d) EXPECT_EQ(Param.Slots[kSlotHd0 + d].Chip, d);
  EXPECT_EQ(PwmOutputs(), (std::vector<int>{0, 1, 255, 255, 255, 255}));
  EXPECT_EQ(e.Temps[1], 45);  // detection ends with an update cycle
}

TEST_F(DetectTest, IsaChipsByVendorAndId) {
  struct Case {
    std::uint16_t vendor;
    std::uint8_t id;
    const char* name;  // nullptr: nothing listed
    std::uint16_t kind;
    const char* counts;
    const char* bindings;
  };
  const Case cases[] = {
      {0x5CA3, 0x31, "AS99127F rev2", 0x0031, "1/7/3/0",
       "Cpu=- Sys=0:1 Aux=- VCoreA=0:1 VCoreB=0:2 +2.5V=- +3.3V=0:3 +5V=0:4 +12V=0:5 -5V=0:7 -12V=0:6 "
       "+5VSB=- "
       "+VBAT=- CpuFan=0:1 SysFan=0:2 AuxFan=0:3 CpuFan2=- SysFan2=- AuxFan2=- "},
      {0x5CA3, 0x77, "Winbond Unknown", 0x00FF, "3/0/2/0",
       "Cpu=0:2 Sys=0:1 Aux=0:3 VCoreA=- VCoreB=- +2.5V=- +3.3V=- +5V=- +12V=- -5V=- -12V=- +5VSB=- +VBAT=- "
       "CpuFan=0:1 SysFan=0:2 AuxFan=- CpuFan2=- SysFan2=- AuxFan2=- "},
      {0x12C3, 0x31, "AS99127F rev1", 0x4000, "1/7/3/0", nullptr},
      {0x0694, 0x31, "ASB100", 0x4001, "1/7/3/0", nullptr},
      {0x5CA3, 0x10, "W83781D", 0x0010, "3/7/3/0",
       "Cpu=0:2 Sys=0:1 Aux=0:3 VCoreA=0:1 VCoreB=0:2 +2.5V=- +3.3V=0:3 +5V=0:4 +12V=0:5 -5V=0:7 -12V=0:6 "
       "+5VSB=- +VBAT=- CpuFan=0:1 SysFan=0:2 AuxFan=0:3 CpuFan2=- SysFan2=- AuxFan2=- "},
      {0x5CA3, 0xA1, "W83627EHF", 0x00A1, "3/5/5/4",
       "Cpu=0:2 Sys=0:1 Aux=0:3 VCoreA=0:1 VCoreB=- +2.5V=- +3.3V=0:2 +5V=- +12V=0:3 -5V=- -12V=- +5VSB=0:4 "
       "+VBAT=0:5 CpuFan=0:1 SysFan=0:2 AuxFan=0:3 CpuFan2=0:4 SysFan2=0:5 AuxFan2=- "},
      {0x12C3, 0x30, nullptr, 0, "", nullptr},
      {0x0694, 0x21, nullptr, 0, "", nullptr},
  };
  for (const Case& c : cases) {
    NewCase();
    IsaWinbond(c.vendor, c.id);
    const bool found = DetectChips();
    SCOPED_TRACE(c.name ? c.name : "none");
    EXPECT_EQ(found, c.name != nullptr);
    if (c.name == nullptr) {
      EXPECT_EQ(ChipList.Count, 0);
      EXPECT_EQ(Bindings({kSlotCpu, kSlotVCoreA, kSlotCpuFan}), "Cpu=- VCoreA=- CpuFan=- ");
      continue;
    }
    ASSERT_EQ(ChipList.Count, 1);
    EXPECT_EQ(ChipList.Chips[0].Name, c.name);
    EXPECT_EQ(ChipList.Chips[0].Kind, c.kind);
    EXPECT_EQ(ChipList.Chips[0].Bus, kBusIsa);
    EXPECT_EQ(Counts(ChipList.Chips[0]), c.counts);
    if (c.bindings != nullptr) {
      EXPECT_EQ(Bindings(kAllChipSlots), c.bindings);
    }
  }
}

// ITE's vendor id 0x90 in 0x58 marks an ITE chip; 0x12 in 0x5B makes it the
// IT8712F, anything else the IT8705. Other values of 0x58 are no ITE chip.
TEST_F(DetectTest, IteChipsOnTheIsaPair) {
  struct Case {
    std::uint8_t r58, r5B;
    const char* name;  // nullptr: nothing listed
    std::uint16_t kind;
  };
  const Case cases[] = {
      {0x90, 0x12, "ITE8712F", 0x4080}, {0x90, 0x00, "ITE8705", 0x4090}, {0x90, 0x34, "ITE8705", 0x4090},
      {0x80, 0x12, nullptr, 0},         {0x12, 0x90, nullptr, 0},
  };
  for (const Case& c : cases) {
    NewCase();
    SCOPED_TRACE(std::to_string(c.r58) + "/" + std::to_string(c.r5B));
    auto chip = PlugIsa();
    chip->Set(kChipIdReg, c.r58);
    chip->Set(0x5B, c.r5B);
    EXPECT_EQ(DetectChips(), c.name != nullptr);
    if (c.name == nullptr) {
      EXPECT_EQ(ChipList.Count, 0);
      continue;
    }
    ASSERT_EQ(ChipList.Count, 1);
    EXPECT_EQ(ChipList.Chips[0].Name, c.name);
    EXPECT_EQ(ChipList.Chips[0].Kind, c.kind);
    EXPECT_EQ(Counts(ChipList.Chips[0]), "3/1/3/0");
    EXPECT_EQ(Bindings({kSlotCpu, kSlotSys, kSlotAux, kSlotVBat, kSlotVCoreA, kSlotCpuFan, kSlotSysFan,
                        kSlotAuxFan}),
              "Cpu=0:2 Sys=0:1 Aux=0:3 +VBAT=0:1 VCoreA=- CpuFan=0:1 SysFan=0:2 AuxFan=0:3 ");
    EXPECT_EQ(PwmOutputs(), (std::vector<int>(6, 255)));
  }
}

TEST_F(DetectTest, IsaSearchRestoresTheIndexRegister) {
  auto chip = IsaWinbond(0x5CA3, 0x21);
  chip->Set(0x4E, 0x83);
  EXPECT_TRUE(IsaSearch());
  EXPECT_EQ(chip->Get(0x4E), 0x83);
  EXPECT_TRUE(WinbondSeen);
}

TEST_F(DetectTest, SmbusChipAt2D) {
  struct Case {
    std::uint16_t vendor;
    std::uint8_t id;
    const char* name;
    std::uint16_t kind;
  };
  const Case cases[] = {
      {0x5CA3, 0x31, "AS99127F rev2", 0x4003},
      {0x12C3, 0x31, "AS99127F rev1", 0x4000},
      {0x0694, 0x31, "ASB100", 0x4001},
      {0x5CA3, 0x30, "W83782D", 0x0030},
      {0x5CA3, 0x77, nullptr, 0},
      {0x5CC3, 0x31, nullptr, 0},
  };
  for (const Case& c : cases) {
    NewCase();
    auto chip = PlugSmbus(kAsusSmbusAddress);
    chip->SetVendor(c.vendor);
    chip->Set(kChipIdReg, c.id);
    SCOPED_TRACE(c.name ? c.name : "none");
    EXPECT_EQ(DetectChips(), c.name != nullptr);
    if (c.name != nullptr) {
      ASSERT_EQ(ChipList.Count, 1);
      EXPECT_EQ(ChipList.Chips[0].Name, c.name);
      EXPECT_EQ(ChipList.Chips[0].Kind, c.kind);
      EXPECT_EQ(ChipList.Chips[0].Bus, kBusSmbus);
      EXPECT_EQ(ChipList.Chips[0].SmbAddress, 0x2D);
      EXPECT_EQ(Bindings({kSlotSys, kSlotCpuFan}), "Sys=0:1 CpuFan=0:1 ");
    } else {
      EXPECT_EQ(ChipList.Count, 0);
    }
  }
}

TEST_F(DetectTest, SmbusScanIsSkippedWhenTheIsaPairHadAChip) {
  IsaWinbond(0x5CA3, 0x21);
  auto asus = PlugSmbus(kAsusSmbusAddress);
  asus->SetVendor(0x5CA3);
  asus->Set(kChipIdReg, 0x31);
  Lm75(0x48);
  EXPECT_TRUE(DetectChips());
  ASSERT_EQ(ChipList.Count, 2);
  EXPECT_EQ(ChipList.Chips[1].Name, "LM75");
  EXPECT_TRUE(asus->Log().empty());
}

TEST_F(DetectTest, Lm87ScanAfterNothingAt2D) {
  auto lm87 = PlugSmbus(0x2E);
  lm87->Set(kLm87CompanyIdReg, 0x02);
  lm87->Set(kLm87RevisionReg, 0x06);
  auto other = PlugSmbus(0x2F);  // same company, another die
  other->Set(kLm87CompanyIdReg, 0x02);
  other->Set(kLm87RevisionReg, 0x05);
  EXPECT_TRUE(DetectChips());
  ASSERT_EQ(ChipList.Count, 1);
  const ChipEntry& e = ChipList.Chips[0];
  EXPECT_EQ(e.Name, "LM87");
  EXPECT_EQ(e.Kind, 0x4002);
  EXPECT_EQ(e.SmbAddress, 0x2E);
  EXPECT_EQ(Counts(e), "2/3/2/0");
  EXPECT_EQ(Bindings(kAllChipSlots),
            "Cpu=0:1 Sys=0:2 Aux=- VCoreA=- VCoreB=- +2.5V=0:1 +3.3V=- +5V=0:2 +12V=0:3 -5V=- -12V=- +5VSB=- "
            "+VBAT=- CpuFan=0:1 SysFan=0:2 AuxFan=- CpuFan2=- SysFan2=- AuxFan2=- ");
}

TEST_F(DetectTest, Lm90TakesCpuAndSysAfterAWinbond) {
  IsaWinbond(0x5CA3, 0x21);
  auto lm90 = PlugSmbus(kLm90Address);
  lm90->Set(0xFE, 0x01);
  lm90->Set(0xFF, 0x21);
  lm90->Set(0x10, 0xE0);  // remote temperature low byte: not an LM75
  EXPECT_TRUE(DetectChips());
  ASSERT_EQ(ChipList.Count, 2);
  EXPECT_EQ(ChipList.Chips[1].Name, "LM90");
  EXPECT_EQ(ChipList.Chips[1].Kind, 0x8002);
  EXPECT_EQ(Counts(ChipList.Chips[1]), "2/0/0/0");
  EXPECT_EQ(Bindings({kSlotCpu, kSlotSys, kSlotAux}), "Cpu=1:2 Sys=1:1 Aux=0:3 ");
}

TEST_F(DetectTest, Lm75sFillAuxThenCpuAndOnlyQualifyingDevicesCount) {
  Lm75(0x48);
  Lm75(0x4A)->Set(0x02, 0xFF);  // a register reading 0xFF
  Lm75(0x4B)->Set(0x11, 0x01);  // 0x11 not zero
  Lm75(0x4D)->FailSmbus(0x01);  // a failed read
  Lm75(0x4F);
  EXPECT_TRUE(DetectChips());
  ASSERT_EQ(ChipList.Count, 2);
  EXPECT_EQ(ChipList.Chips[0].SmbAddress, 0x48);
  EXPECT_EQ(ChipList.Chips[1].SmbAddress, 0x4F);
  EXPECT_EQ(ChipList.Chips[1].Kind, 0x8003);
  EXPECT_EQ(Counts(ChipList.Chips[1]), "1/0/0/0");
  EXPECT_EQ(Bindings({kSlotCpu, kSlotSys, kSlotAux}), "Cpu=1:1 Sys=- Aux=0:1 ");
}

// A device at 0x4C that passes both tests is listed twice. A ninth chip is not
// added, and nothing is bound to an index the list does not hold.
TEST_F(DetectTest, TheListStopsAtEightChips) {
  IsaWinbond(0x5CA3, 0x21);
  std::shared_ptr<FakeChip> lm90;
  for (std::uint8_t a = kLm75FirstAddress; a <= kLm75LastAddress; ++a) {
    auto chip = Lm75(a);
    if (a == kLm90Address) lm90 = chip;
  }
  lm90->Set(0xFE, 0x01);
  lm90->Set(0xFF, 0x21);
  EXPECT_TRUE(DetectChips());
  ASSERT_EQ(ChipList.Count, 8);
  const char* names[] = {"W83627HF", "LM90", "LM75", "LM75", "LM75", "LM75", "LM75", "LM75"};
  const std::uint8_t addresses[] = {0, 0x4C, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(ChipList.Chips[i].Name, names[i]);
    EXPECT_EQ(ChipList.Chips[i].SmbAddress, addresses[i]);
  }
  for (SlotIndex s : kAllChipSlots) EXPECT_TRUE(Param.Slots[s].Chip < 8 || Param.Slots[s].Chip == kNotBound);
  EXPECT_EQ(Bindings({kSlotCpu, kSlotSys, kSlotAux}), "Cpu=7:1 Sys=1:1 Aux=0:3 ");
}

TEST_F(DetectTest, NothingAnywhere) {
  EXPECT_FALSE(DetectChips());
  EXPECT_EQ(ChipList.Count, 0);
  for (SlotIndex s : kAllChipSlots) EXPECT_EQ(Param.Slots[s].Chip, kNotBound) << kSlotNames[s];
  EXPECT_EQ(PwmOutputs(), (std::vector<int>(6, 255)));
}

TEST(WinbondModelTableTest, EveryListedModel) {
  const struct {
    std::uint8_t id;
    const char* name;
    int temps, volts, fans, pwms;
  } cases[] = {
      {0x21, "W83627HF", 3, 9, 3, 2},  {0x10, "W83781D", 3, 7, 3, 0},  {0x30, "W83782D", 3, 9, 3, 3},
      {0x40, "W83783S", 2, 6, 3, 2},   {0x60, "W83697HF", 2, 8, 2, 2}, {0x90, "W83627THF", 3, 6, 3, 3},
      {0xA1, "W83627EHF", 3, 5, 5, 4}, {0x80, "W83637HF", 3, 7, 3, 3}, {0x31, "AS99127F rev2", 1, 7, 3, 0},
  };
  for (const auto& c : cases) {
    const ChipModel* m = FindWinbondModel(c.id);
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_EQ(m->name, c.name);
    EXPECT_EQ(m->counts.temps, c.temps);
    EXPECT_EQ(m->counts.volts, c.volts);
    EXPECT_EQ(m->counts.fans, c.fans);
    EXPECT_EQ(m->PwmCount(), c.pwms);
    // No default binding names a sensor the model does not offer.
    for (const DefaultBinding& b : m->bindings) {
      const int limit = KindOfSlot(b.slot) == SlotKind::kTemp   ? c.temps
                        : KindOfSlot(b.slot) == SlotKind::kVolt ? c.volts
                                                                : c.fans;
      EXPECT_GE(b.sensor, 1) << c.name;
      EXPECT_LE(b.sensor, limit) << c.name << " " << kSlotNames[b.slot];
    }
  }
  EXPECT_EQ(FindWinbondModel(0x00), nullptr);
  EXPECT_EQ(FindWinbondModel(0xFF), nullptr);
}

}  // namespace
