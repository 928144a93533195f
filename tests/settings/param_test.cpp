// SPDX-License-Identifier: Apache-2.0
#include "settings/param.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::uint32_t U32At(const ParamBytes& b, std::size_t off) {
  return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (static_cast<std::uint32_t>(b[off + 3]) << 24);
}

TEST(ParamLayoutTest, FieldsLandAtTheirOffsetsLittleEndian) {
  ParamRecord p{};
  p.Slots[1].Chip = 0x11;
  p.Slots[1].Sensor = 0x22;
  p.Slots[1].AlarmOn = 1;
  p.Slots[1].Correction = 2.5f;
  p.Slots[1].AlarmMin = -10;
  p.Slots[1].AlarmMax = 0x01020304;
  p.Slots[1].Shown = 1;
  p.Slots[1].AlarmActive = 1;
  p.Slots[1].AlarmValue = -1.0f;
  p.FanControl[1] = {17, 36, 1, 2};
  p.StartMinimized = 1;
  p.WindowMode = 2;
  p.DisplayMode = 1;
  p.Alpha = 94;
  p.SensorInterval = 5;
  p.DiskInterval = 120;
  p.WindowLeft = -3;
  p.WindowTop = 268;
  p.TraySource = 18;
  p.Fahrenheit = 1;
  p.ShowServiceNotice = 1;
  p.ShowFanWarning = 0;
  p.TrayColor = 0x00FF0000;

  const ParamBytes b = SerializeParam(p);
  const std::size_t s1 = 21;
  EXPECT_EQ(b[s1 + 0], 0x11);
  EXPECT_EQ(b[s1 + 1], 0x22);
  EXPECT_EQ(b[s1 + 2], 1);
  EXPECT_EQ(U32At(b, s1 + 3), 0x40200000u);  // 2.5f
  EXPECT_EQ(U32At(b, s1 + 7), 0xFFFFFFF6u);
  EXPECT_EQ(b[s1 + 11], 0x04);
  EXPECT_EQ(b[s1 + 14], 0x01);
  EXPECT_EQ(b[s1 + 15], 1);
  EXPECT_EQ(b[s1 + 16], 1);
  EXPECT_EQ(U32At(b, s1 + 17), 0xBF800000u);  // -1.0f
  const std::size_t f1 = 567 + 7;
  EXPECT_EQ(b[f1], 17);
  EXPECT_EQ(U32At(b, f1 + 1), 36u);
  EXPECT_EQ(b[f1 + 5], 1);
  EXPECT_EQ(b[f1 + 6], 2);
  EXPECT_EQ(b[609], 1);
  EXPECT_EQ(b[610], 2);
  EXPECT_EQ(b[611], 1);
  EXPECT_EQ(U32At(b, 612), 94u);
  EXPECT_EQ(U32At(b, 616), 5u);
  EXPECT_EQ(U32At(b, 620), 120u);
  EXPECT_EQ(U32At(b, 624), 0xFFFFFFFDu);
  EXPECT_EQ(U32At(b, 628), 268u);
  EXPECT_EQ(b[632], 18);
  EXPECT_EQ(b[633], 1);
  EXPECT_EQ(b[634], 1);
  EXPECT_EQ(b[635], 0);
  EXPECT_EQ(U32At(b, 636), 0x00FF0000u);
  // Nothing else was written.
  ParamBytes zero = SerializeParam(ParamRecord{});
  for (std::size_t i = 0; i < 21; ++i) EXPECT_EQ(b[i], zero[i]) << i;
}

TEST(ParamLayoutTest, AnyBytesSurviveDeserializeAndSerialize) {
  ParamBytes in{};
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i * 37 + 11);
  // Booleans other than 0 and 1, and NaN patterns in the floats, stay as they are.
  in[15] = 7;
  std::memset(&in[17], 0xFF, 4);
  std::memset(&in[3], 0x7F, 4);
  ParamRecord p{};
  DeserializeParam(in, p);
  EXPECT_EQ(SerializeParam(p), in);
}

TEST(ParamLayoutTest, ShortInputReplacesOnlyTheBytesItHolds) {
  ParamRecord p{};
  p.Slots[0].AlarmMax = 70;
  p.Slots[1].AlarmMin = -10;
  ParamBytes before = SerializeParam(p);
  // 9 bytes: Chip, Sensor, AlarmOn, Correction and half of AlarmMin of slot 0.
  const std::uint8_t part[9] = {3, 4, 1, 0, 0, 0x80, 0x3F, 0xAA, 0xBB};
  DeserializeParam(part, p);
  ParamBytes after = SerializeParam(p);
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(after[i], part[i]) << i;
  for (std::size_t i = 9; i < kParamSize; ++i) EXPECT_EQ(after[i], before[i]) << i;
  EXPECT_EQ(p.Slots[0].Correction, 1.0f);
}

TEST(ParamLayoutTest, SlotKindsFollowTheSlotOrder) {
  EXPECT_EQ(KindOfSlot(kSlotAux), SlotKind::kTemp);
  EXPECT_EQ(KindOfSlot(kSlotHd0), SlotKind::kDisk);
  EXPECT_EQ(KindOfSlot(10), SlotKind::kDisk);
  EXPECT_EQ(KindOfSlot(kSlotVCoreA), SlotKind::kVolt);
  EXPECT_EQ(KindOfSlot(kSlotVBat), SlotKind::kVolt);
  EXPECT_EQ(KindOfSlot(kSlotCpuFan), SlotKind::kFan);
  EXPECT_STREQ(kSlotNames[kSlotMinus12V], "-12V");
  EXPECT_STREQ(kSlotNames[kSlotAuxFan2], "AuxFan2");
}

}  // namespace
