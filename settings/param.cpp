// SPDX-License-Identifier: Apache-2.0
#include "settings/param.h"

#include <algorithm>
#include <bit>

#include "platform/byteorder.h"

const std::array<const char*, kSlotCount> kSlotNames = {
    "Cpu",    "Sys",    "Aux",    "HD0",    "HD1",     "HD2",     "HD3",     "HD4",    "HD5",
    "HD6",    "HD7",    "VCoreA", "VCoreB", "+2.5V",   "+3.3V",   "+5V",     "+12V",   "-5V",
    "-12V",   "+5VSB",  "+VBAT",  "CpuFan", "SysFan",  "AuxFan",  "CpuFan2", "SysFan2", "AuxFan2"};

ParamRecord Param;
ParamRecord TempParam;

SlotKind KindOfSlot(std::size_t slot) {
  if (slot < kSlotHd0) return SlotKind::kTemp;
  if (slot < kFirstVoltSlot) return SlotKind::kDisk;
  if (slot < kFirstFanSlot) return SlotKind::kVolt;
  return SlotKind::kFan;
}

bool ParamRecord::operator==(const ParamRecord& other) const {
  return SerializeParam(*this) == SerializeParam(other);
}

ParamBytes SerializeParam(const ParamRecord& p) {
  ParamBytes out{};
  ByteWriter w(out);
  for (const SensorSlot& s : p.Slots) {
    w.U8(s.Chip);
    w.U8(s.Sensor);
    w.U8(s.AlarmOn);
    w.F32(s.Correction);
    w.I32(s.AlarmMin);
    w.I32(s.AlarmMax);
    w.U8(s.Shown);
    w.U8(s.AlarmActive);
    w.F32(s.AlarmValue);
  }
  for (const FanControlRec& f : p.FanControl) {
    w.U8(f.Source);
    w.I32(f.Nominal);
    w.U8(f.Enabled);
    w.U8(f.PwmOutput);
  }
  w.U8(p.StartMinimized);
  w.U8(p.WindowMode);
  w.U8(p.DisplayMode);
  w.I32(p.Alpha);
  w.I32(p.SensorInterval);
  w.I32(p.DiskInterval);
  w.I32(p.WindowLeft);
  w.I32(p.WindowTop);
  w.U8(p.TraySource);
  w.U8(p.Fahrenheit);
  w.U8(p.ShowServiceNotice);
  w.U8(p.ShowFanWarning);
  w.U32(p.TrayColor);
  return out;
}

void DeserializeParam(std::span<const std::uint8_t> bytes, ParamRecord& p) {
  // Lay the new bytes over the current record, so a partial field keeps the
  // bytes that the input does not reach.
  ParamBytes all = SerializeParam(p);
  std::copy_n(bytes.begin(), std::min(bytes.size(), all.size()), all.begin());
  ByteReader r(all);
  for (SensorSlot& s : p.Slots) {
    s.Chip = r.U8();
    s.Sensor = r.U8();
    s.AlarmOn = r.U8();
    s.Correction = r.F32();
    s.AlarmMin = r.I32();
    s.AlarmMax = r.I32();
    s.Shown = r.U8();
    s.AlarmActive = r.U8();
    s.AlarmValue = r.F32();
  }
  for (FanControlRec& f : p.FanControl) {
    f.Source = r.U8();
    f.Nominal = r.I32();
    f.Enabled = r.U8();
    f.PwmOutput = r.U8();
  }
  p.StartMinimized = r.U8();
  p.WindowMode = r.U8();
  p.DisplayMode = r.U8();
  p.Alpha = r.I32();
  p.SensorInterval = r.I32();
  p.DiskInterval = r.I32();
  p.WindowLeft = r.I32();
  p.WindowTop = r.I32();
  p.TraySource = r.U8();
  p.Fahrenheit = r.U8();
  p.ShowServiceNotice = r.U8();
  p.ShowFanWarning = r.U8();
  p.TrayColor = r.U32();
}
