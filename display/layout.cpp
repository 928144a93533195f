// SPDX-License-Identifier: Apache-2.0
#include "display/layout.h"

#include <span>

#include "hardware/fancontrol.h"

namespace {

constexpr int kFirstPanelTop = 3;
constexpr int kPanelGap = 3;
constexpr int kFirstRowTop = 24;
constexpr int kPanelBottomMargin = 6;
constexpr int kWindowExtra = 20;

}  // namespace

int PanelOfSlot(std::size_t slot) {
  switch (KindOfSlot(slot)) {
    case SlotKind::kTemp:
    case SlotKind::kDisk:
      return kTempPanel;
    case SlotKind::kFan:
      return kFanPanel;
    case SlotKind::kVolt:
      return kVoltPanel;
  }
  return kTempPanel;
}

std::size_t SlotOfSource(std::uint8_t source) {
  switch (source) {
    case kSourceCpu:
      return kSlotCpu;
    case kSourceSys:
      return kSlotSys;
    case kSourceAux:
      return kSlotAux;
    default:
      return kSlotCount;
  }
}

bool RowExists(std::size_t slot, int diskCount) {
  if (slot >= kSlotCount) return false;
  const SensorSlot& s = Param.Slots[slot];
  if (KindOfSlot(slot) == SlotKind::kDisk) {
    return s.Shown == 1 && diskCount > static_cast<int>(slot - kSlotHd0);
  }
  return s.Chip != kNotBound && s.Shown == 1;
}

bool NoSensorFound(int diskCount) {
  if (diskCount > 0) return false;
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    if (KindOfSlot(slot) != SlotKind::kDisk && Param.Slots[slot].Chip != kNotBound) return false;
  }
  return true;
}

bool HasPowerLine(std::size_t fanSlot) {
  if (fanSlot < kFirstFanSlot || fanSlot >= kSlotCount) return false;
  const FanControlRec& fc = Param.FanControl[FanNumberOfSlot(fanSlot)];
  const std::size_t source = SlotOfSource(fc.Source);
  if (fc.Enabled == 0 || source == kSlotCount) return false;
  const SensorSlot& t = Param.Slots[source];
  return t.Shown != 0 && t.Chip != kNotBound && FanOutputDriven(FanNumberOfSlot(fanSlot));
}

SensorLayout ComputeSensorLayout(int diskCount) {
  SensorLayout out;
  const std::span<const std::size_t> panelSlots[kPanelCount] = {kTempPanelSlots, kFanPanelSlots,
                                                                kVoltPanelSlots};
  int panelTop = kFirstPanelTop;
  for (int p = 0; p < kPanelCount; ++p) {
    PanelPlace& panel = out.panels[p];
    int rowTop = kFirstRowTop;
    for (std::size_t slot : panelSlots[p]) {
      if (!RowExists(slot, diskCount)) continue;
      if (!panel.visible) {
        panel.visible = true;
        panel.top = panelTop;
        rowTop = kFirstRowTop;
      }
      RowPlace& row = out.rows[slot];
      row.visible = true;
      row.top = rowTop;
      row.valueLeft = p == kVoltPanel ? kVoltRowValueLeft : kRowValueLeft;
      row.powerLine = p == kFanPanel && HasPowerLine(slot);
      rowTop += kRowHeight;
      if (row.powerLine) rowTop += kRowHeight;
    }
    if (panel.visible) {
      panel.height = rowTop + kPanelBottomMargin;
      panelTop += panel.height + kPanelGap;
    }
  }
  out.windowHeight = panelTop + kWindowExtra;
  return out;
}
