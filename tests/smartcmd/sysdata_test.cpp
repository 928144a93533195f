// SPDX-License-Identifier: Apache-2.0
#include "smartcmd/sysdata.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SysData, FieldsSitAtTheirOffsetsLittleEndian) {
  SysData rec;
  rec.DiskCount = 2;
  rec.DiskTemp[1] = -10;
  rec.DiskModel[1].Set("MODEL");
  rec.DiskSerial[0].Set("SER");
  rec.DiskFirmware[7].Set("FW");
  rec.DriveCount = 2;
  rec.DriveNumber[0] = 0;
  rec.DriveNumber[1] = 3;
  rec.DriveNumber[7] = 9;
  const auto bytes = SerializeSysData(rec);
  ASSERT_EQ(bytes.size(), 612u);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 5, bytes.begin() + 9),
            (std::vector<std::uint8_t>{0xF6, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(bytes[33 + 41], 5);
  EXPECT_EQ(bytes[33 + 41 + 1], 'M');
  EXPECT_EQ(bytes[361], 3);
  EXPECT_EQ(bytes[362], 'S');
  EXPECT_EQ(bytes[529 + 7 * 9], 2);
  EXPECT_EQ(bytes[529 + 7 * 9 + 2], 'W');
  EXPECT_EQ(bytes[601], 2);
  EXPECT_EQ(bytes[602], 0);
  EXPECT_EQ(bytes[603], 0);
  EXPECT_EQ(bytes[605], 3);
  EXPECT_EQ(bytes[611], 9);
}

TEST(SysData, AShortReadChangesOnlyTheBytesItCarries) {
  SysData stored;
  stored.DiskCount = 1;
  stored.DiskTemp[0] = 45;
  stored.DiskModel[0].Set("NEW");
  stored.DriveCount = 7;
  for (std::uint8_t i = 0; i < 8; ++i) stored.DriveNumber[i] = static_cast<std::uint8_t>(20 + i);
  const auto bytes = SerializeSysData(stored);

  for (std::size_t length : {kSysDataRefreshLength, kSysDataScanLength}) {
    SysData rec;
    rec.DriveCount = 3;
    rec.DriveNumber = {1, 2, 3, 4, 5, 6, 7, 8};
    ReadSysData(rec, std::span(bytes.data(), length));
    EXPECT_EQ(rec.DiskCount, 1);
    EXPECT_EQ(rec.DiskTemp[0], 45);
    EXPECT_EQ(rec.DiskModel[0].Text(), "NEW");
    if (length == kSysDataRefreshLength) {
      EXPECT_EQ(rec.DriveCount, 3);
      EXPECT_EQ(rec.DriveNumber[0], 1);
    } else {
      EXPECT_EQ(rec.DriveCount, 7);
      EXPECT_EQ(rec.DriveNumber[5], 25);
      EXPECT_EQ(rec.DriveNumber[6], 7);  // past the 610 bytes
      EXPECT_EQ(rec.DriveNumber[7], 8);
    }
  }
}

TEST(SysData, LengthsAndCountsReadBackAreClampedToTheirFields) {
  std::array<std::uint8_t, kSysDataSize> bytes{};
  bytes.fill('x');
  bytes[0] = 200;              // DiskCount
  bytes[33] = 255;             // DiskModel[0] length
  bytes[361 + 21] = 21;        // DiskSerial[1] length, one above
  bytes[529 + 8 * 9 - 9] = 9;  // DiskFirmware[7] length
  bytes[601] = 9;              // DriveCount
  SysData rec;
  ReadSysData(rec, bytes);
  EXPECT_EQ(rec.DiskCount, 8);
  EXPECT_EQ(rec.DriveCount, 8);
  EXPECT_EQ(rec.DiskModel[0].Text(), std::string(40, 'x'));
  EXPECT_EQ(rec.DiskSerial[1].Text().size(), 20u);
  EXPECT_EQ(rec.DiskFirmware[7].Text().size(), 8u);
  EXPECT_EQ(SerializeSysData(rec)[33], 40);
}

TEST(SysData, ATextLeavesTheCharactersAfterItsLength) {
  CountedText<8> text;
  text.Set("ABCDEFGHIJ");  // cut to 8
  EXPECT_EQ(text.Text(), "ABCDEFGH");
  text.Set("xy");
  EXPECT_EQ(text.length, 2);
  EXPECT_EQ(text.Text(), "xy");
  EXPECT_EQ(text.chars[2], 'C');
}

}  // namespace
