// SPDX-License-Identifier: Apache-2.0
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

// A disk behind the transport: answers CHECK POWER MODE with its power mode and
// data-in commands with a recognisable page; records every command block.
class FakeDisk final : public AtaTransport {
 public:
  explicit FakeDisk(std::uint8_t powerMode) : powerMode_(powerMode) {}
  WinError Send(const Cdb& cdb, std::span<std::uint8_t> data, AtaReturned& regs) override {
    sent.push_back(cdb);
    if (fail) return kErrorIoDevice;
    if (cdb[14] == kAtaCheckPowerMode) regs.count = powerMode_;
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i ^ cdb[14]);
    return kErrorSuccess;
  }
  std::vector<Cdb> sent;
  bool fail = false;

 private:
  std::uint8_t powerMode_;
};

// The typed command of one SMART subcommand or IDENTIFY, with its data buffer.
AtaCommand Command(std::uint8_t features, std::uint8_t command, std::span<std::uint8_t> data) {
  AtaCommand c;
  c.registers = AtaTaskFile{.features = features,
                            .count = 1,
                            .lbaLow = 1,
                            .lbaMid = static_cast<std::uint8_t>(command == kAtaSmart ? 0x4F : 0),
                            .lbaHigh = static_cast<std::uint8_t>(command == kAtaSmart ? 0xC2 : 0),
                            .device = 0xA0,
                            .command = command};
  c.direction = data.empty() ? AtaDirection::kNone : AtaDirection::kIn;
  c.data = data;
  return c;
}

TEST(AtaPassThrough, SmartCommandsBecomeCommandBlocksAndASleepingDiskIsNotWoken) {
  std::array<std::uint8_t, 512> page{};
  AtaReturned returned;

  FakeDisk awake(0xFF);
  ASSERT_EQ(ServeAtaCommand(awake, Command(0xD0, 0xB0, page), returned), kErrorSuccess);
  ASSERT_EQ(awake.sent.size(), 2u);
  EXPECT_EQ(awake.sent[0][14], kAtaCheckPowerMode);
  EXPECT_EQ(awake.sent[1][4], 0xD0);
  EXPECT_EQ(awake.sent[1][13], 0) << "the device register is the transport's";
  EXPECT_EQ(awake.sent[1][14], kAtaSmart);
  EXPECT_EQ(page[1], 1 ^ 0xB0);
  EXPECT_EQ(page[511], (511 ^ 0xB0) & 0xFF);

  for (std::uint8_t mode : {std::uint8_t{0x00}, std::uint8_t{0x40}}) {
    FakeDisk sleeping(mode);
    EXPECT_EQ(ServeAtaCommand(sleeping, Command(0xD0, 0xB0, page), returned), kErrorNotReady);
    ASSERT_EQ(sleeping.sent.size(), 1u) << "only the power mode was asked";
    // A scan's IDENTIFY and ENABLE do not wake it either.
    EXPECT_EQ(ServeAtaCommand(sleeping, Command(0, 0xEC, page), returned), kErrorNotReady);
    EXPECT_EQ(ServeAtaCommand(sleeping, Command(0xD8, 0xB0, {}), returned), kErrorNotReady);
    ASSERT_EQ(sleeping.sent.size(), 3u);
    for (const Cdb& cdb : sleeping.sent) EXPECT_EQ(cdb[14], kAtaCheckPowerMode);
  }
  FakeDisk awakeToo(0xFF);
  EXPECT_EQ(ServeAtaCommand(awakeToo, Command(0xD8, 0xB0, {}), returned), kErrorSuccess);
  ASSERT_EQ(awakeToo.sent.size(), 2u);
  EXPECT_EQ(awakeToo.sent[1][1], 0x06) << "ENABLE is a non-data command";
}

TEST(AtaPassThrough, OnlyTheThreeCommandsReachTheDisk) {
  std::array<std::uint8_t, 512> page{};
  AtaReturned returned;
  FakeDisk disk(0xFF);
  AtaCommand withoutData = Command(0x00, 0xEC, page);
  withoutData.direction = AtaDirection::kNone;
  AtaCommand wrongSignature = Command(0xD0, 0xB0, page);
  wrongSignature.registers.lbaHigh = 0;
  struct Case {
    const char* what;
    AtaCommand command;
    WinError want;
  };
  const Case cases[] = {
      {"READ DMA EXT", Command(0x00, 0x25, page), kErrorInvalidParameter},
      {"SMART DISABLE", Command(0xD9, 0xB0, {}), kErrorInvalidParameter},
      {"SMART WRITE LOG", Command(0xD6, 0xB0, {}), kErrorInvalidParameter},
      {"ENABLE as a read", Command(0xD8, 0xB0, page), kErrorInvalidParameter},
      {"READ DATA without its data", Command(0xD0, 0xB0, {}), kErrorInvalidParameter},
      {"IDENTIFY without its data", withoutData, kErrorInvalidParameter},
      {"SMART without its signature", wrongSignature, kErrorInvalidParameter},
      {"a buffer short of a block", Command(0x00, 0xEC, std::span(page.data(), 511)),
       kErrorInsufficientBuffer},
  };
  for (const Case& c : cases) EXPECT_EQ(ServeAtaCommand(disk, c.command, returned), c.want) << c.what;
  EXPECT_TRUE(disk.sent.empty());
  disk.fail = true;
  EXPECT_EQ(ServeAtaCommand(disk, Command(0, 0xEC, page), returned), kErrorIoDevice);
}

TEST(AtaPassThrough, StandbyModesOfCheckPowerMode) {
  for (int sleeping : {0x00, 0x01, 0x40, 0x41})
    EXPECT_TRUE(IsStandbyPowerMode(static_cast<std::uint8_t>(sleeping))) << int(sleeping);
  for (int awake : {0x80, 0x81, 0x82, 0x83, 0xFF})
    EXPECT_FALSE(IsStandbyPowerMode(static_cast<std::uint8_t>(awake))) << int(awake);
}

TEST(AtaPassThrough, DriveNumbersCountTheDisksInOrder) {
  // Partitions, other namespaces and the hidden multipath paths of NVMe are no disks of their own.
  const std::vector<std::string> names = {"loop0",   "sdb",     "nvme10n1",  "sdaa",      "sda",
                                          "sr0",     "hda",     "dm-0",      "sdz",       "nvme0n1",
                                          "nvme2n1", "nvme0n2", "nvme0n1p1", "nvme1c1n1", "nvmen1"};
  const std::vector<std::string> order = {"hda",  "sda",     "sdb",     "sdz",
                                          "sdaa", "nvme0n1", "nvme2n1", "nvme10n1"};
  for (unsigned n = 0; n < order.size(); ++n) EXPECT_EQ(DiskNameForDrive(names, n), order[n]) << n;
  EXPECT_EQ(DiskNameForDrive(names, static_cast<unsigned>(order.size())), std::nullopt);
  EXPECT_EQ(NvmeControllerOf("nvme12n1"), "nvme12");
  EXPECT_EQ(NvmeControllerOf("sda"), std::nullopt);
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
