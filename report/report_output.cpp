// SPDX-License-Identifier: Apache-2.0
#include "report/report_output.h"

#include <array>
#include <cstdio>
#include <optional>

#include "display/labels.h"
#include "display/value_text.h"
#include "hardware/binding.h"
#include "hardware/kernel_route.h"
#include "hardware/readout.h"
#include "report/report_values.h"
#include "settings/chiplist.h"
#include "settings/param.h"
#include "smart/smart_access.h"

namespace {

using nlohmann::json;

// Control characters as \xNN (and the backslash doubled), so that a disk's text
// stays on its line.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", byte);
      out += buf;
    } else if (ch == '\\') {
      out += "\\\\";
    } else {
      out += ch;
    }
  }
  return out;
}

// The rows of the window that the report prints: temperatures, disks, fans, voltages.
constexpr std::array<std::size_t, 27> kRowOrder = {
    kSlotCpu,     kSlotSys,     kSlotAux,     kSlotHd0,      kSlotHd0 + 1, kSlotHd0 + 2, kSlotHd0 + 3,
    kSlotHd0 + 4, kSlotHd0 + 5, kSlotHd0 + 6, kSlotHd0 + 7,  kSlotCpuFan,  kSlotSysFan,  kSlotAuxFan,
    kSlotCpuFan2, kSlotSysFan2, kSlotAuxFan2, kSlotVCoreA,   kSlotVCoreB,  kSlot2V5,     kSlot3V3,
    kSlot5V,      kSlot12V,     kSlotMinus5V, kSlotMinus12V, kSlot5VSB,    kSlotVBat};

}  // namespace

std::string ReportText() {
  std::string out;
  if (ChipList.Count == 0) out += std::string(kNoChipMessage) + "\n";
  for (std::size_t i = 0; i < ChipList.Count && i < kMaxChips; ++i) {
    const ChipEntry& c = ChipList.Chips[i];
    out +=
        "Chip " + std::to_string(i) + ": " + c.Name + " on " + BusName(c.Bus) + " " + ChipAddress(i) + "\n";
  }
  for (std::size_t k = 0; k < DiskCountShown(); ++k) {
    out += "Disk " + std::to_string(k) + ": " + Escaped(DiskText(DiskList.DiskModel[k].Text())) +
           ", serial " + Escaped(DiskText(DiskList.DiskSerial[k].Text())) + ", firmware " +
           Escaped(DiskText(DiskList.DiskFirmware[k].Text()));
    if (const std::optional<int> drive = DriveOf(k)) out += ", PhysicalDrive" + std::to_string(*drive);
    out += ", " + std::string(DiskBusName(DiskBusAt(k)));
    if (SmartRoute() != SmartRouteKind::kNone)
      out += " through the " + std::string(SmartRouteName(SmartRoute())) + " route";
    out += "\n";
  }
  for (std::size_t slot : kRowOrder) {
    if (!RowShown(slot)) continue;
    const SensorSlot& s = Param.Slots[slot];
    const std::optional<SlotValue> v = ValueOf(slot);
    if (!v) {
      // A disk listed without a temperature keeps its row, as in the window.
      if (KindOfSlot(slot) == SlotKind::kDisk)
        out += std::string(kSlotNames[slot]) + ": " + kNoReadingText + "\n";
      continue;
    }
    out += std::string(kSlotNames[slot]) + ": " + OneLineText(*v);
    if (IsOutOfRange(s, v->value)) out += "  (out of range)";
    out += "\n";
  }
  return out;
}

json ReportJson() {
  json chips = json::array();
  for (std::size_t i = 0; i < ChipList.Count && i < kMaxChips; ++i) {
    const ChipEntry& c = ChipList.Chips[i];
    json temps = json::array(), volts = json::array(), fans = json::array();
    for (std::size_t s = 1; s <= kMaxTemps; ++s) temps.push_back(c.Temps[s]);
    for (std::size_t s = 1; s <= kMaxVolts; ++s) volts.push_back(Decimal(c.Volts[s]));
    for (std::size_t s = 1; s <= kMaxFans; ++s) fans.push_back(c.Fans[s]);
    chips.push_back(
        {{"index", i},
         {"name", c.Name},
         {"kind", c.Kind},
         {"bus", c.Bus},
         {"bus_name", BusName(c.Bus)},
         {"address", c.SmbAddress},
         {"device", c.Bus == kBusKernel ? json(KernelDevicePath(i)) : json(nullptr)},
         {"temps", temps},
         {"volts", volts},
         {"fans", fans},
         {"fresh", ChipReadingsFresh(i)},
         {"counts",
          {{"temps", c.TempCount}, {"volts", c.VoltCount}, {"fans", c.FanCount}, {"pwm", c.PwmCount}}}});
  }
  json slots = json::array();
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    const SensorSlot& s = Param.Slots[slot];
    const std::optional<SlotValue> v = ValueOf(slot);
    slots.push_back(
        {{"name", kSlotNames[slot]},
         {"chip", s.Chip},
         {"sensor", s.Sensor},
         {"shown", s.Shown != 0},
         {"value", v ? v->number : json(nullptr)},
         {"text", v ? json(OneLineText(*v)) : json(nullptr)},
         {"out_of_range", v ? IsOutOfRange(s, v->value) : false},
         {"fresh", v.has_value() && (KindOfSlot(slot) == SlotKind::kDisk || ChipReadingsFresh(s.Chip))}});
  }
  json duty = json::array();
  for (std::size_t k = 1; k <= kFanControlCount; ++k) duty.push_back(ChipList.FanDuty[k]);
  json positions = json::array();
  for (std::size_t k = 0; k < DiskCountShown(); ++k) {
    const std::int32_t temp = DiskList.DiskTemp[k];
    positions.push_back({{"temp", HasDiskTemperature(temp) ? json(temp) : json(nullptr)},
                         {"model", DiskText(DiskList.DiskModel[k].Text())},
                         {"serial", DiskText(DiskList.DiskSerial[k].Text())},
                         {"firmware", DiskText(DiskList.DiskFirmware[k].Text())},
                         {"drive", DriveOf(k) ? json(*DriveOf(k)) : json(nullptr)},
                         {"bus", DiskBusName(DiskBusAt(k))},
                         {"route", SmartRouteName(SmartRoute())}});
  }
  json disks = {{"count", DiskCountShown()}, {"positions", positions}};
  return {{"chips", chips}, {"disks", disks}, {"slots", slots}, {"fan_duty", duty}};
}
