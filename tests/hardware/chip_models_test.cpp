// SPDX-License-Identifier: Apache-2.0
// Every model row against the emulated chip of the same model: detection names
// it by the row's ids, and each input the row reads is the register and scale
// under which the emulated chip holds that sensor.
#include "hardware/chip_model.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "emulator/chip_factory.h"
#include "emulator/sensor_chip.h"
#include "hardware/chipkind.h"
#include "hardware/detect.h"
#include "hardware/readout.h"
#include "tests/hardware/hardware_fixture.h"

namespace {

struct EmulatedSite {
  const char* model;     // the board file's model name
  std::uint8_t address;  // 0: the ISA pair
};

// The emulated chip of each row's model, and where detection finds it.
const std::map<std::uint16_t, EmulatedSite> kEmulated = {
    {chip_kind::kW83627HF, {"W83627HF", 0}},
    {chip_kind::kW83781D, {"W83781D", 0}},
    {chip_kind::kW83782D, {"W83782D", 0}},
    {chip_kind::kW83783S, {"W83783S", 0}},
    {chip_kind::kW83697HF, {"W83697HF", 0}},
    {chip_kind::kW83627THF, {"W83627THF", 0}},
    {chip_kind::kW83627EHF, {"W83627EHF", 0}},
    {chip_kind::kW83637HF, {"W83637HF", 0}},
    {chip_kind::kAs99127fIsa, {"AS99127F rev2", 0}},
    {chip_kind::kWinbondUnknown, {"WinbondUnknown", 0}},
    {chip_kind::kAs99127fRev1, {"AS99127F rev1", 0}},
    {chip_kind::kAsb100, {"ASB100", 0}},
    {chip_kind::kAs99127fRev2, {"AS99127F rev2", 0x2D}},
    {chip_kind::kIte8712F, {"IT8712F", 0}},
    {chip_kind::kIte8705, {"IT8705", 0}},
    {chip_kind::kLm87, {"LM87", 0x2E}},
    {chip_kind::kLm90, {"LM90", 0x4C}},
    {chip_kind::kLm75, {"LM75", 0x48}},
};

bool SameRegister(const emulator::RegRef& emulated, const ChipReg& row) {
  const bool banked = row.reg >= 0x50 && row.reg <= 0x5F;
  return emulated.reg == row.reg && (!banked || emulated.bank == row.bank);
}

// The emulated channel (from 1) that sits at the row's register, 0 when none.
template <typename Channel, typename Field>
std::size_t ChannelAt(std::span<const Channel> channels, Field field, const ChipReg& at) {
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (SameRegister(channels[i].*field, at)) return i + 1;
  }
  return 0;
}

class ChipModelRowTest : public HardwareTest {
 protected:
  std::shared_ptr<emulator::SensorChip> Plug(const EmulatedSite& site) {
    const nlohmann::json config = {{"model", site.model}};
    emulator::BoardErrors errors;
    emulator::ObjectReader reader(config, "/chip", errors);
    auto chip = std::dynamic_pointer_cast<emulator::SensorChip>(
        emulator::MakeChip(reader, emulator::ChipSite{site.address == 0, site.address}));
    EXPECT_TRUE(chip) << errors.message();
    if (site.address == 0) {
      board_->isa = chip;
    } else {
      board_->smbus[site.address] = chip;
    }
    return chip;
  }
};

TEST_F(ChipModelRowTest, EveryRowMatchesItsEmulatedChip) {
  for (const ChipFamily& family : ChipFamilies()) {
    for (const ChipModel& row : family.models) {
      SCOPED_TRACE(std::string(row.name) + " kind " + std::to_string(row.kind));
      const auto site = kEmulated.find(row.kind);
      ASSERT_NE(site, kEmulated.end()) << "no emulated chip for this row";
      ResetMachine();
      auto chip = Plug(site->second);
      ASSERT_TRUE(chip);
      const emulator::SensorChipModel& emulated = chip->config();

      // Identification: detection lists the emulated chip as this row.
      ASSERT_TRUE(DetectChips());
      ASSERT_GE(ChipList.Count, 1);
      EXPECT_EQ(ChipList.Chips[0].Kind, row.kind);
      EXPECT_EQ(ChipList.Chips[0].Name, row.name);

      // Distinct values on every input the row reads.
      std::vector<double> volts;
      for (std::size_t i = 0; i < row.volts.size(); ++i) {
        const std::size_t ch = ChannelAt(emulated.volts, &emulator::VoltChannel::at, row.volts[i].at);
        ASSERT_NE(ch, 0u) << "voltage " << i + 1 << " at register " << int{row.volts[i].at.reg};
        const emulator::Affine f = emulated.volts[ch - 1].f;
        volts.push_back(f.scale * static_cast<double>(90 + 11 * i) + f.offset);
        ASSERT_EQ(chip->SetVolts(ch, volts.back()), "");
      }
      for (std::size_t i = 0; i < row.temps.size(); ++i) {
        const std::size_t ch = ChannelAt(emulated.temps, &emulator::TempChannel::at, row.temps[i].at);
        ASSERT_NE(ch, 0u) << "temperature " << i + 1;
        ASSERT_EQ(chip->SetTemp(ch, {{static_cast<int>(30 + 3 * i)}, 1}), "");
      }
      std::vector<std::int32_t> rpms;
      for (std::size_t i = 0; i < row.fans.size(); ++i) {
        const std::size_t ch = ChannelAt(emulated.fans, &emulator::FanChannel::count, row.fans[i].count);
        ASSERT_NE(ch, 0u) << "fan " << i + 1;
        const FanDivisor& d = row.fans[i].divisor;
        const unsigned divisor = d.coding == FanDivisor::Coding::kFixed                    ? 4
                                 : d.coding == FanDivisor::Coding::kCode && d.highReg != 0 ? 32
                                 : d.width == 3                                            ? 16
                                                                                           : 8;
        const double rpm = 900 + 150 * static_cast<double>(i);
        ASSERT_EQ(chip->SetFan(ch, {rpm, -1}, d.coding == FanDivisor::Coding::kFixed ? 0 : divisor), "");
        rpms.push_back(FanRpm(emulator::FanCountFromRpm(rpm, divisor), static_cast<std::int32_t>(divisor)));
      }

      ChipReadout(0);
      const ChipEntry& e = ChipList.Chips[0];
      for (std::size_t i = 0; i < volts.size(); ++i)
        EXPECT_NEAR(e.Volts[i + 1], volts[i], 1e-4 * (1 + std::abs(volts[i]))) << "voltage " << i + 1;
      for (std::size_t i = 0; i < row.temps.size(); ++i)
        EXPECT_EQ(e.Temps[i + 1], 30 + 3 * static_cast<int>(i));
      for (std::size_t i = 0; i < rpms.size(); ++i) EXPECT_EQ(e.Fans[i + 1], rpms[i]) << "fan " << i + 1;

      // PWM outputs in the same order, all in bank 0.
      ASSERT_EQ(row.pwms.size(), emulated.pwms.size());
      for (std::size_t o = 0; o < row.pwms.size(); ++o) {
        EXPECT_TRUE(SameRegister(emulated.pwms[o], {row.pwms[o], 0})) << "PWM output " << o;
      }

      // Rows stay within the entry's arrays, and no binding names a sensor the model does not offer.
      EXPECT_LE(row.volts.size(), kMaxVolts);
      EXPECT_LE(row.temps.size(), kMaxTemps);
      EXPECT_LE(row.fans.size(), kMaxFans);
      for (const DefaultBinding& b : row.bindings) {
        const int limit = KindOfSlot(b.slot) == SlotKind::kTemp   ? row.counts.temps
                          : KindOfSlot(b.slot) == SlotKind::kVolt ? row.counts.volts
                                                                  : row.counts.fans;
        EXPECT_GE(b.sensor, 1);
        EXPECT_LE(b.sensor, limit) << kSlotNames[b.slot];
      }
    }
  }
}

}  // namespace
