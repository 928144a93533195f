// SPDX-License-Identifier: Apache-2.0
#include "report/report_values.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "display/layout.h"
#include "display/value_text.h"
#include "hardware/binding.h"
#include "hardware/kernel_route.h"
#include "settings/chiplist.h"
#include "settings/param.h"
#include "smart/smart_access.h"

double Decimal(float value) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf - 1, value).ptr;
  *end = '\0';
  return std::strtod(buf, nullptr);
}

std::optional<SlotValue> ValueOf(std::size_t slot) {
  if (slot >= kSlotCount) return std::nullopt;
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
            HasPowerLine(slot) ? FanWithPowerText(*f, ChipList.FanDuty[k + 1]) : FanText(*f);
        return SlotValue{double(*f), *f, text};
      }
      break;
    case SlotKind::kDisk:
      if (const std::size_t k = slot - kSlotHd0; k < DiskList.DiskCount && k < kMaxDisks) {
        const std::int32_t t = DiskList.DiskTemp[k];
        if (HasDiskTemperature(t)) return SlotValue{double(t), t, GetFahrString(t)};
      }
      break;
  }
  return std::nullopt;
}

std::string OneLineText(const SlotValue& value) {
  std::string text = Cp1252ToUtf8(value.text);
  if (const std::size_t crlf = text.find("\r\n"); crlf != std::string::npos) text.replace(crlf, 2, ", ");
  return text;
}

bool RowShown(std::size_t slot) {
  if (slot >= kSlotCount) return false;
  if (KindOfSlot(slot) == SlotKind::kDisk) return RowExists(slot, static_cast<int>(DiskCountShown()));
  const SensorSlot& s = Param.Slots[slot];
  return s.Chip != kNotBound && s.Shown == 1;
}

std::size_t DiskCountShown() {
  return DiskList.DiskCount < kMaxDisks ? DiskList.DiskCount : kMaxDisks;
}

std::optional<int> DriveOf(std::size_t k) {
  constexpr std::size_t kCarried = kSysDataScanLength - kSysDataDriveNumberOffset;
  if (k >= DiskList.DriveCount || k >= kMaxDisks) return std::nullopt;
  if (SmartRoute() == SmartRouteKind::kService && k >= kCarried) return std::nullopt;
  return DiskList.DriveNumber[k];
}

std::string DiskText(const std::string& cp1252) {
  const std::size_t first = cp1252.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = cp1252.find_last_not_of(' ');
  return Cp1252ToUtf8(cp1252.substr(first, last - first + 1));
}

std::string BusName(std::uint8_t bus) {
  switch (bus) {
    case kBusIsa:
      return "ISA";
    case kBusSmbus:
      return "SMBus";
    case kBusKernel:
      return "kernel";
    default:
      return "?";
  }
}

std::string Hex(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, value);
  return buf;
}

std::string ChipAddress(std::size_t chip) {
  const ChipEntry& c = ChipList.Chips[chip];
  if (c.Bus == kBusKernel) return KernelDevicePath(chip);
  return c.Bus == kBusIsa ? std::string("0x295") : Hex(c.SmbAddress, 2);
}
