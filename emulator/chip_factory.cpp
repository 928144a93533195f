// SPDX-License-Identifier: Apache-2.0
#include "emulator/chip_factory.h"

#include <algorithm>
#include <array>
#include <string>

#include "emulator/chips/family.h"
#include "emulator/sensor_chip.h"

namespace emulator {

namespace {

// Every model a board file may name; add a model with one line.
constexpr std::array kModels{
    ChipModel{"registers", &MakeRegisterFile},
    ChipModel{"W83781D", &MakeSensorChipOf<chips::kW83781D>},
    ChipModel{"W83627HF", &MakeSensorChipOf<chips::kW83627HF>},
    ChipModel{"W83782D", &MakeSensorChipOf<chips::kW83782D>},
    ChipModel{"W83783S", &MakeSensorChipOf<chips::kW83783S>},
    ChipModel{"W83697HF", &MakeSensorChipOf<chips::kW83697HF>},
    ChipModel{"W83637HF", &MakeSensorChipOf<chips::kW83637HF>},
    ChipModel{"W83627THF", &MakeSensorChipOf<chips::kW83627THF>},
    ChipModel{"W83627EHF", &MakeSensorChipOf<chips::kW83627EHF>},
    ChipModel{"WinbondUnknown", &MakeSensorChipOf<chips::kWinbondUnknown>},
    ChipModel{"AS99127F rev1", &MakeSensorChipOf<chips::kAs99127fRev1>},
    ChipModel{"AS99127F rev2", &MakeSensorChipOf<chips::kAs99127fRev2>},
    ChipModel{"ASB100", &MakeSensorChipOf<chips::kAsb100>},
    ChipModel{"IT8712F", &MakeSensorChipOf<chips::kIt8712f>},
    ChipModel{"IT8705", &MakeSensorChipOf<chips::kIt8705>},
    ChipModel{"LM87", &MakeSensorChipOf<chips::kLm87>},
    ChipModel{"LM90", &MakeSensorChipOf<chips::kLm90>},
    ChipModel{"LM75", &MakeSensorChipOf<chips::kLm75>},
};

}  // namespace

std::span<const ChipModel> ChipModels() {
  return kModels;
}

std::shared_ptr<RegisterChip> MakeChip(ObjectReader& config, const ChipSite& site) {
  std::string name;
  if (!config.String("model", name, true)) return nullptr;
  for (const ChipModel& model : ChipModels()) {
    if (model.name != name) continue;
    auto chip = model.make(config, site);
    if (!chip || !config.Finish()) return nullptr;
    return chip;
  }
  std::string known;
  for (const ChipModel& model : ChipModels()) {
    known += known.empty() ? "" : ", ";
    known += model.name;
  }
  config.errors().Fail(config.PlaceOf("model"), "unknown model \"" + name + "\" (known: " + known + ")");
  return nullptr;
}

std::shared_ptr<RegisterChip> MakeRegisterFile(ObjectReader& config, const ChipSite&) {
  BankLayout layout;
  std::uint32_t select = 0x100;
  std::uint32_t mask = 0x07;
  if (!config.Number("bank_select", 0, 0xFF, select) || !config.Number("bank_mask", 1, 0xFF, mask))
    return nullptr;
  // By default every bank the mask can select, at most 16.
  std::uint32_t count = select <= 0xFF ? std::min<std::uint32_t>(mask + 1, 16) : 1;
  if (!config.Number("bank_count", 1, 16, count)) return nullptr;
  if (select <= 0xFF) layout.bankSelect = static_cast<std::uint8_t>(select);
  layout.bankMask = static_cast<std::uint8_t>(mask);
  layout.bankCount = count;
  if (const nlohmann::json* banked = config.Take("banked")) {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    if (!banked->is_array() || banked->size() != 2 || !ParseNumber((*banked)[0], first) ||
        !ParseNumber((*banked)[1], last) || first > last || last > 0xFF) {
      config.errors().Fail(config.PlaceOf("banked"),
                           "expected [first, last] registers, e.g. [\"0x50\", \"0x5F\"]");
      return nullptr;
    }
    if (!layout.bankSelect) {
      config.errors().Fail(config.PlaceOf("banked"), "banked registers need a \"bank_select\" register");
      return nullptr;
    }
    for (std::uint32_t r = first; r <= last; ++r) layout.banked.set(r);
  }
  auto chip = std::make_shared<RegisterChip>(layout);
  if (!chip->LoadContents(config)) return nullptr;
  return chip;
}

}  // namespace emulator
