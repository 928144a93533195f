#include "platform/ata_passthrough.h"

#include <gtest/gtest.h>

#include "platform/device.h"

using namespace platform;

namespace {

using Cdb = std::array<std::uint8_t, 16>;

TEST(AtaPassThrough, CommandBlocksOfTheCommandsSent) {
  struct Case {
    const char* name;
    AtaTaskFile tf;
    AtaProtocol protocol;
    bool checkCondition;
    Cdb want;
  };
  const Case cases[] = {
      {"identify",
       {.count = 1, .command = 0xEC},
       AtaProtocol::kPioDataIn,
       false,
       {0x85, 0x08, 0x0E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xEC, 0}},
      {"smart read data",
       {0xD0, 1, 1, 0x4F, 0xC2, 0, 0xB0},
       AtaProtocol::kPioDataIn,
       false,
       {0x85, 0x08, 0x0E, 0, 0xD0, 0, 1, 0, 1, 0, 0x4F, 0, 0xC2, 0, 0xB0, 0}},
      {"smart enable",
       {0xD8, 1, 1, 0x4F, 0xC2, 0, 0xB0},
       AtaProtocol::kNonData,
       false,
       {0x85, 0x06, 0x00, 0, 0xD8, 0, 1, 0, 1, 0, 0x4F, 0, 0xC2, 0, 0xB0, 0}},
      {"check power mode, registers back",
       {.command = 0xE5},
       AtaProtocol::kNonData,
       true,
       {0x85, 0x06, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE5, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MakeAtaPassThrough16(c.tf, c.protocol, c.checkCondition), c.want) << c.name;
}

TEST(AtaPassThrough, RegistersFromSenseData) {
  // Descriptor format with an ATA Status Return descriptor after another descriptor.
  const std::uint8_t descriptor[] = {0x72, 0x01, 0x00, 0x1D, 0,    0,    0, 0x12,                        //
                                     0x00, 0x02, 0xAA, 0xBB,                                             //
                                     0x09, 0x0C, 0x00, 0x04, 0x00, 0xFF, 0, 0,    0, 0, 0, 0, 0, 0x51};  //
  const auto d = ParseAtaSense(descriptor);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->error, 0x04);
  EXPECT_EQ(d->count, 0xFF);
  EXPECT_EQ(d->status, 0x51);

  const std::uint8_t fixed[] = {0x70, 0, 0x01, 0x00, 0x50, 0xA0, 0x80, 10, 0, 0, 0, 0};
  const auto f = ParseAtaSense(fixed);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->status, 0x50);
  EXPECT_EQ(f->count, 0x80);

  // A descriptor whose length runs past the data is not read.
  const std::uint8_t cut[] = {0x72, 0x01, 0x00, 0x1D, 0, 0, 0, 0x0E, 0x09, 0x0C, 0, 0, 0, 0xFF};
  EXPECT_FALSE(ParseAtaSense(cut).has_value());
  EXPECT_FALSE(ParseAtaSense({}).has_value());
}

TEST(AtaPassThrough, StandbyModesOfCheckPowerMode) {
  for (int sleeping : {0x00, 0x01, 0x40, 0x41})
    EXPECT_TRUE(IsStandbyPowerMode(static_cast<std::uint8_t>(sleeping))) << int(sleeping);
  for (int awake : {0x80, 0x81, 0x82, 0x83, 0xFF})
    EXPECT_FALSE(IsStandbyPowerMode(static_cast<std::uint8_t>(awake))) << int(awake);
}

TEST(AtaPassThrough, DriveNumbersCountTheDisksInOrder) {
  const std::vector<std::string> names = {"loop0", "sdb", "nvme0n1", "sdaa", "sda",
                                          "sr0",   "hda", "dm-0",    "sdz"};
  EXPECT_EQ(DiskNameForDrive(names, 0), "hda");
  EXPECT_EQ(DiskNameForDrive(names, 1), "sda");
  EXPECT_EQ(DiskNameForDrive(names, 2), "sdb");
  EXPECT_EQ(DiskNameForDrive(names, 3), "sdz");
  EXPECT_EQ(DiskNameForDrive(names, 4), "sdaa");
  EXPECT_EQ(DiskNameForDrive(names, 5), std::nullopt);
}

TEST(DeviceNames, PhysicalDriveNumbers) {
  EXPECT_EQ(PhysicalDriveNumber("\\\\.\\PhysicalDrive0"), 0);
  EXPECT_EQ(PhysicalDriveNumber("\\\\.\\physicaldrive7"), 7);
  EXPECT_EQ(PhysicalDriveNumber("\\\\.\\PhysicalDrive255"), 255);
  for (const char* bad :
       {"\\\\.\\PhysicalDrive", "\\\\.\\PhysicalDrive256", "\\\\.\\PhysicalDrive1x", "\\\\.\\PhysicalDrive-1",
        "\\\\.\\SMARTVSD", "PhysicalDrive0", "\\\\.\\PhysicalDrive0000"}) {
    EXPECT_EQ(PhysicalDriveNumber(bad), -1) << bad;
  }
}

}  // namespace
