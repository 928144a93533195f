#include "report/report_output.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "display/layout.h"
#include "display/value_text.h"
#include "hardware/binding.h"
#include "hardware/readout.h"
#include "settings/chiplist.h"
#include "settings/param.h"
#include "smart/smart_access.h"

namespace {

using nlohmann::json;

// A 32-bit reading as the shortest decimal that gives it back (1.504, not 1.5039999485015869).
double Decimal(float value) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf - 1, value).ptr;
  *end = '\0';
  return std::strtod(buf, nullptr);
}

// A slot's current value and the text the window shows for it (Windows-1252).
struct SlotValue {
  double value;
  json number;
  std::string text;
};

// The power line belongs to a fan whose control record is enabled and whose
// source temperature slot is bound and shown.
bool HasPowerLine(std::size_t fanIndex) {
  const FanControlRec& rec = Param.FanControl[fanIndex];
  if (rec.Enabled == 0) return false;
  if (rec.Source < kSourceCpu || rec.Source > kSourceAux) return false;
  const SensorSlot& source = Param.Slots[kSlotCpu + (rec.Source - kSourceCpu)];
  return source.Shown != 0 && source.Chip != kNotBound;
}

std::optional<SlotValue> ValueOf(std::size_t slot) {
  const SensorSlot& s = Param.Slots[slot];
  switch (KindOfSlot(slot)) {
    case SlotKind::kTemp:
      if (const std::int32_t* t = BoundTemp(s)) return SlotValue{double(*t), *t, GetFahrString(*t)};
      break;
    case SlotKind::kVolt:
      if (const float* v = BoundVolt(s)) return SlotValue{double(*v), Decimal(*v), VoltText(*v)};
      break;
    case SlotKind::kFan:
      if (const std::int32_t* f = BoundFan(s)) {
        const std::size_t k = slot - kFirstFanSlot;
        const std::string text =
            HasPowerLine(k) ? FanWithPowerText(*f, ChipList.FanDuty[k + 1]) : FanText(*f);
        return SlotValue{double(*f), *f, text};
      }
      break;
    case SlotKind::kDisk:
      if (const std::size_t k = slot - kSlotHd0; k < DiskList.DiskCount && k < kMaxDisks) {
        const std::int32_t t = DiskList.DiskTemp[k];
        return SlotValue{double(t), t, GetFahrString(t)};
      }
      break;
  }
  return std::nullopt;
}

std::string BusName(std::uint8_t bus) {
  return bus == kBusIsa ? "ISA" : bus == kBusSmbus ? "SMBus" : "?";
}

std::string Hex(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, value);
  return buf;
}

// The rows of the window that the report prints: temperatures, disks, fans, voltages.
constexpr std::array<std::size_t, 27> kRowOrder = {
    kSlotCpu,     kSlotSys,     kSlotAux,     kSlotHd0,      kSlotHd0 + 1, kSlotHd0 + 2, kSlotHd0 + 3,
    kSlotHd0 + 4, kSlotHd0 + 5, kSlotHd0 + 6, kSlotHd0 + 7,  kSlotCpuFan,  kSlotSysFan,  kSlotAuxFan,
    kSlotCpuFan2, kSlotSysFan2, kSlotAuxFan2, kSlotVCoreA,   kSlotVCoreB,  kSlot2V5,     kSlot3V3,
    kSlot5V,      kSlot12V,     kSlotMinus5V, kSlotMinus12V, kSlot5VSB,    kSlotVBat};

std::size_t DiskCountShown() {
  return DiskList.DiskCount < kMaxDisks ? DiskList.DiskCount : kMaxDisks;
}

// The drive number of the disk at a position, when the monitor knows it: the
// service's scan value carries the first six only.
std::optional<int> DriveOf(std::size_t k) {
  constexpr std::size_t kCarried = kSysDataScanLength - kSysDataDriveNumberOffset;
  if (k >= DiskList.DriveCount || k >= kMaxDisks) return std::nullopt;
  if (SmartRoute == SmartRouteKind::kService && k >= kCarried) return std::nullopt;
  return DiskList.DriveNumber[k];
}

}  // namespace

std::string ReportText() {
  std::string out;
  if (ChipList.Count == 0) out += std::string(kNoChipMessage) + "\n";
  for (std::size_t i = 0; i < ChipList.Count && i < kMaxChips; ++i) {
    const ChipEntry& c = ChipList.Chips[i];
    out += "Chip " + std::to_string(i) + ": " + c.Name + " on " + BusName(c.Bus) + " " +
           (c.Bus == kBusIsa ? std::string("0x295") : Hex(c.SmbAddress, 2)) + "\n";
  }
  for (std::size_t k = 0; k < DiskCountShown(); ++k) {
    out += "Disk " + std::to_string(k) + ": " + Cp1252ToUtf8(DiskList.DiskModel[k].Text()) + ", serial " +
           Cp1252ToUtf8(DiskList.DiskSerial[k].Text()) + ", firmware " +
           Cp1252ToUtf8(DiskList.DiskFirmware[k].Text());
    if (const std::optional<int> drive = DriveOf(k)) out += ", PhysicalDrive" + std::to_string(*drive);
    out += "\n";
  }
  for (std::size_t slot : kRowOrder) {
    const SensorSlot& s = Param.Slots[slot];
    const bool disk = KindOfSlot(slot) == SlotKind::kDisk;
    if (disk ? !RowExists(slot, static_cast<int>(DiskCountShown())) : (s.Chip == kNotBound || s.Shown != 1))
      continue;
    const std::optional<SlotValue> v = ValueOf(slot);
    if (!v) continue;
    std::string text = Cp1252ToUtf8(v->text);
    // The window's two-line fan label becomes one line here.
    if (const std::size_t crlf = text.find("\r\n"); crlf != std::string::npos) text.replace(crlf, 2, ", ");
    out += std::string(kSlotNames[slot]) + ": " + text;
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
         {"address", c.SmbAddress},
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
         {"text", v ? json(Cp1252ToUtf8(v->text)) : json(nullptr)},
         {"out_of_range", v ? IsOutOfRange(s, v->value) : false},
         {"fresh", v.has_value() && (KindOfSlot(slot) == SlotKind::kDisk || ChipReadingsFresh(s.Chip))}});
  }
  json duty = json::array();
  for (std::size_t k = 1; k <= kFanControlCount; ++k) duty.push_back(ChipList.FanDuty[k]);
  json positions = json::array();
  for (std::size_t k = 0; k < DiskCountShown(); ++k) {
    positions.push_back({{"temp", DiskList.DiskTemp[k]},
                         {"model", Cp1252ToUtf8(DiskList.DiskModel[k].Text())},
                         {"serial", Cp1252ToUtf8(DiskList.DiskSerial[k].Text())},
                         {"firmware", Cp1252ToUtf8(DiskList.DiskFirmware[k].Text())},
                         {"drive", DriveOf(k) ? json(*DriveOf(k)) : json(nullptr)}});
  }
  json disks = {{"count", DiskCountShown()}, {"positions", positions}};
  return {{"chips", chips}, {"disks", disks}, {"slots", slots}, {"fan_duty", duty}};
}
