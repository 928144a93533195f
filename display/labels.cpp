// SPDX-License-Identifier: Apache-2.0
#include "display/labels.h"

#include <algorithm>

#include "display/alarms.h"
#include "display/layout.h"
#include "display/value_text.h"
#include "hardware/binding.h"
#include "settings/chiplist.h"

namespace {

// Row visiting order of the label pass.
constexpr std::array<std::size_t, kSlotCount> kVisitOrder = {
    kSlotCpu,     kSlotSys,     kSlotAux,     kSlotHd0,      kSlotHd0 + 1, kSlotHd0 + 2, kSlotHd0 + 3,
    kSlotHd0 + 4, kSlotHd0 + 5, kSlotHd0 + 6, kSlotHd0 + 7,  kSlotCpuFan,  kSlotSysFan,  kSlotAuxFan,
    kSlotCpuFan2, kSlotSysFan2, kSlotAuxFan2, kSlotVCoreA,   kSlotVCoreB,  kSlot2V5,     kSlot3V3,
    kSlot5V,      kSlot12V,     kSlotMinus5V, kSlotMinus12V, kSlot5VSB,    kSlotVBat,
};

std::int32_t DiskTemp(std::size_t slot, const DiskReadings& disks) {
  return disks.temps[slot - kSlotHd0];
}

std::int32_t FanDutyOf(std::size_t fanSlot) {
  return ChipList.FanDuty[FanNumberOfSlot(fanSlot) + 1];
}

}  // namespace

char DecimalSeparator = '.';
const char* const kNoReadingText = "n/a";

DiskReadings DiskReadingsOf(const SysData& list, std::uint8_t stale) {
  DiskReadings disks;
  disks.count = std::min<int>(list.DiskCount, static_cast<int>(kMaxDisks));
  disks.temps = list.DiskTemp;
  disks.stale = stale;
  return disks;
}

std::int32_t SlotTemp(std::size_t slot) {
  const std::int32_t* value = BoundTemp(Param.Slots[slot]);
  return value != nullptr ? *value : 0;
}

std::int32_t SlotFan(std::size_t slot) {
  const std::int32_t* value = BoundFan(Param.Slots[slot]);
  return value != nullptr ? *value : 0;
}

float SlotVolt(std::size_t slot) {
  const float* value = BoundVolt(Param.Slots[slot]);
  return value != nullptr ? *value : 0.0f;
}

std::string RowValueText(std::size_t slot, const DiskReadings& disks) {
  switch (KindOfSlot(slot)) {
    case SlotKind::kTemp:
      return GetFahrString(SlotTemp(slot));
    case SlotKind::kDisk:
      return GetFahrString(DiskTemp(slot, disks));
    case SlotKind::kVolt:
      return VoltText(SlotVolt(slot), DecimalSeparator);
    case SlotKind::kFan: {
      if (HasPowerLine(slot)) return FanWithPowerText(SlotFan(slot), FanDutyOf(slot));
      return FanText(SlotFan(slot));
    }
  }
  return {};
}

LabelPass RunLabelPass(const DiskReadings& disks) {
  LabelPass pass;
  NewAlarm = false;
  for (std::size_t slot : kVisitOrder) {
    if (!RowExists(slot, disks.count)) continue;
    RowText& row = pass.rows[slot];
    row.present = true;
    SensorSlot& s = Param.Slots[slot];
    // A sensor that gave no value shows no number and raises no alarm.
    if (BoundReadingMissing(s, KindOfSlot(slot)) ||
        (KindOfSlot(slot) == SlotKind::kDisk && !HasDiskTemperature(DiskTemp(slot, disks)))) {
      row.text = kNoReadingText;
      continue;
    }
    switch (KindOfSlot(slot)) {
      case SlotKind::kTemp:
        row.outOfRange = CheckAlarm(s, SlotTemp(slot));
        break;
      case SlotKind::kDisk:
        row.outOfRange = CheckAlarm(s, DiskTemp(slot, disks));
        break;
      case SlotKind::kFan:
        row.outOfRange = CheckAlarm(s, SlotFan(slot));
        break;
      case SlotKind::kVolt:
        row.outOfRange = CheckAlarm(s, SlotVolt(slot));
        break;
    }
    row.text = RowValueText(slot, disks);
  }
  pass.newAlarm = NewAlarm;
  return pass;
}
