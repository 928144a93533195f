// SPDX-License-Identifier: Apache-2.0
#include "emulator/disks.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

#include "emulator/nvme_disk.h"
#include "platform/last_error.h"
#include "platform/paths.h"
#include "smartcmd/disk_reader.h"
#include "smartcmd/identify.h"
#include "smartcmd/nvme_pages.h"
#include "smartcmd/smart_command.h"
#include "tests/support/temp_root.h"

using nlohmann::json;

namespace {

std::vector<emulator::DiskConfig> Parse(const json& disks) {
  std::vector<emulator::DiskConfig> configs;
  std::string error;
  EXPECT_TRUE(emulator::ParseDisks(disks, configs, error)) << error;
  return configs;
}

std::string Hex(const std::array<std::uint8_t, 512>& page) {
  std::ostringstream out;
  for (std::size_t i = 0; i < page.size(); ++i) {
    static const char kDigits[] = "0123456789abcdef";
    out << kDigits[page[i] >> 4] << kDigits[page[i] & 15] << (i % 32 == 31 ? "\n" : " ");
  }
  return out.str();
}

TEST(DiskBoard, MalformedEntriesNameTheirPlace) {
  struct Case {
    const char* disks;
    std::string want;
  };
  const Case cases[] = {
      {R"({})", "/disks: expected an array"},
      {R"([1])", "/disks/0: expected an object"},
      {R"([{"model": "x"}])", "/disks/0/drive: missing"},
      {R"([{"drive": 256}])", "/disks/0/drive: 0x100 is out of range"},
      {R"([{"drive": 1}, {"drive": "0x01"}])", "/disks/1/drive: drive 1 is given twice"},
      {R"([{"drive": 0, "model": "0123456789012345678901234567890123456789X"}])",
       "/disks/0/model: longer than 40 characters"},
      {R"([{"drive": 0, "serial": 7}])", "/disks/0/serial: expected a string"},
      {R"([{"drive": 0, "temperature": 200}])",
       "/disks/0/temperature: expected a temperature from -128 to 127"},
      {R"([{"drive": 0, "temperature": [40, "hot"]}])", "/disks/0/temperature/1: expected a temperature"},
      {R"([{"drive": 0, "temperature": []}])", "/disks/0/temperature: expected at least one"},
      {R"([{"drive": 0, "smart": "no"}])", "/disks/0/smart: expected true or false"},
      {R"([{"drive": 0, "temprature": 40}])", "/disks/0/temprature: unknown key"},
      {R"([{"drive": 0, "identify": "00ff"}])", "/disks/0/identify: expected 512 bytes in hexadecimal"},
      {R"([{"drive": 0, "vanishAfter": -1}])", "/disks/0/vanishAfter: expected a number"},
      {R"([{"drive": 0, "bus": "scsi"}])", "/disks/0/bus: unknown value \"scsi\""},
      {R"([{"drive": 0, "bus": "nvme", "identify": "00ff"}])",
       "/disks/0/identify: expected 4096 bytes in hexadecimal"},
      {R"([{"drive": 0, "bus": "nvme", "powerState": [0, 32]}])",
       "/disks/0/powerState/1: expected a power state from 0 to 31"},
      {R"([{"drive": 0, "powerState": 3}])", "/disks/0/powerState: unknown key"},
      {R"([{"drive": 0, "kernelTemperature": 300}])",
       "/disks/0/kernelTemperature: expected a temperature from -128 to 255"},
  };
  for (const Case& c : cases) {
    std::vector<emulator::DiskConfig> configs;
    std::string error;
    EXPECT_FALSE(emulator::ParseDisks(json::parse(c.disks), configs, error)) << c.disks;
    EXPECT_EQ(error.rfind(c.want, 0), 0u) << error;
  }
}

class EmulatedDisks : public TempRootTest {
 protected:
  void Install(const std::string& disks, bool nineX = false) {
    platform::SetDeviceBackend(emulator::MakeDiskBackend(Parse(json::parse(disks)), nineX));
  }
  void TearDown() override {
    platform::SetDeviceBackend(nullptr);
    TempRootTest::TearDown();
  }
  bool Send(platform::DeviceHandle& d, SmartOp op, std::uint8_t drive) {
    return SmartCommand(d, op, drive, kServiceLengths, buffers_);
  }
  SmartBuffers buffers_;
};

TEST_F(EmulatedDisks, AnswerWhatTheBoardSaysThroughTheRealParsers) {
  Install(R"([{"drive": 2, "model": " ST380011A", "serial": "5JV1234", "firmware": "3.06",
               "temperature": [-5, "41"]}])");
  platform::DeviceHandle disk;
  ASSERT_TRUE(disk.Open("\\\\.\\PhysicalDrive2"));
  ASSERT_TRUE(Send(disk, SmartOp::kEnable, 2));
  ASSERT_TRUE(Send(disk, SmartOp::kIdentify, 2));
  const IdentifyStrings texts = ReadIdentifyStrings(buffers_.Data());
  EXPECT_EQ(texts.model, " ST380011A");
  EXPECT_EQ(texts.serial, "5JV1234");
  EXPECT_EQ(texts.firmware, "3.06");
  std::uint8_t sum = 0;
  for (std::uint8_t b : buffers_.Data()) sum = static_cast<std::uint8_t>(sum + b);
  EXPECT_EQ(sum, 0) << "IDENTIFY checksum";

  // Successive readings take the listed temperatures, the last one stays.
  for (int want : {-5, 41, 41}) {
    ASSERT_TRUE(Send(disk, SmartOp::kReadData, 2));
    EXPECT_EQ(FindTemperature(buffers_.Data()), want);
  }

  platform::DeviceHandle missing;
  EXPECT_FALSE(missing.Open("\\\\.\\PhysicalDrive0"));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
}

TEST_F(EmulatedDisks, RefusingDisksAndDisksWithoutTemperature) {
  Install(R"([{"drive": 0, "smart": false}, {"drive": 1, "temperatureAttribute": false}])");
  platform::DeviceHandle refusing;
  ASSERT_TRUE(refusing.Open("\\\\.\\PhysicalDrive0"));
  EXPECT_FALSE(Send(refusing, SmartOp::kEnable, 0));
  EXPECT_TRUE(Send(refusing, SmartOp::kIdentify, 0));
  EXPECT_FALSE(Send(refusing, SmartOp::kReadData, 0));

  platform::DeviceHandle cold;
  ASSERT_TRUE(cold.Open("\\\\.\\PhysicalDrive1"));
  ASSERT_TRUE(Send(cold, SmartOp::kEnable, 1));
  ASSERT_TRUE(Send(cold, SmartOp::kReadData, 1));
  EXPECT_EQ(FindTemperature(buffers_.Data()), std::nullopt);

  // Commands other than the three, and buffers too short for their data, are refused.
  std::array<std::uint8_t, 512> page{};
  platform::AtaReturned returned;
  platform::AtaCommand readDma{
      .registers = {.command = 0x25}, .direction = platform::AtaDirection::kIn, .data = page};
  EXPECT_FALSE(cold.Ata(readDma, returned));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
  platform::AtaCommand identify{.registers = {.command = platform::kAtaIdentifyDevice},
                                .direction = platform::AtaDirection::kIn,
                                .data = std::span(page.data(), 16)};
  EXPECT_FALSE(cold.Ata(identify, returned));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInsufficientBuffer);
}

TEST_F(EmulatedDisks, ADiskVanishesAfterItsCommands) {
  Install(R"([{"drive": 4, "vanishAfter": 2}])");
  platform::DeviceHandle disk;
  ASSERT_TRUE(disk.Open("\\\\.\\PhysicalDrive4"));
  EXPECT_TRUE(Send(disk, SmartOp::kEnable, 4));
  EXPECT_TRUE(Send(disk, SmartOp::kIdentify, 4));
  EXPECT_FALSE(Send(disk, SmartOp::kReadData, 4));
  platform::DeviceHandle again;
  EXPECT_FALSE(again.Open("\\\\.\\PhysicalDrive4"));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
}

TEST_F(EmulatedDisks, ReplaysRawPagesOfARealDisk) {
  std::array<std::uint8_t, 512> identify{};
  identify.fill(' ');
  const char model[] = "AMTXRO6 0H040L";  // "MAXTOR 6H040L0" as the disk stores it
  std::copy(model, model + 14, identify.begin() + 54);
  std::array<std::uint8_t, 512> smart{};
  smart[2 + 7 * 12] = 194;
  smart[2 + 7 * 12 + 5] = 0x2B;
  Install(json::array({{{"drive", "0"}, {"identify", Hex(identify)}, {"smartData", Hex(smart)}}}).dump());
  platform::DeviceHandle disk;
  ASSERT_TRUE(disk.Open("\\\\.\\PhysicalDrive0"));
  ASSERT_TRUE(Send(disk, SmartOp::kIdentify, 0));
  EXPECT_EQ(ReadIdentifyStrings(buffers_.Data()).model, "MAXTOR 6H040L0");
  ASSERT_TRUE(Send(disk, SmartOp::kReadData, 0));
  EXPECT_TRUE(std::equal(smart.begin(), smart.end(), buffers_.Data().begin()));
  EXPECT_EQ(FindTemperature(buffers_.Data()), 43);
}

TEST_F(EmulatedDisks, AnNvmeDriveAnswersTheAdminCommandsAndWakesWhenItsLogIsReadAsleep) {
  emulator::NvmeDisk drive(Parse(json::parse(R"([{"drive": 0, "bus": "nvme", "model": "FLASH-ONE",
      "serial": "NV1", "firmware": "NVFW1", "temperature": [40, 41, 42], "powerState": [0, 4, 2]}])"))[0]);
  DiskBuffers buffers;
  platform::NvmeCompletion done;
  auto send = [&](NvmeOp op) {
    return drive.NvmeAdmin(MakeNvmeCommand(op, std::span(buffers.nvmeAnswer.data() + 4, NvmeDataSize(op))),
                           done);
  };
  const auto data = [&]<std::size_t N>() {
    return std::span<const std::uint8_t, N>(buffers.nvmeAnswer.data() + 4, N);
  };
  ASSERT_EQ(send(NvmeOp::kIdentifyController), platform::kErrorSuccess);
  EXPECT_EQ(done.transferred, 4096u);
  const NvmeControllerIdentity id = ReadControllerIdentity(data.operator()<4096>());
  EXPECT_EQ(id.texts.model, "FLASH-ONE");
  EXPECT_EQ(id.texts.serial, "NV1");
  EXPECT_EQ(id.texts.firmware, "NVFW1");
  EXPECT_EQ(id.sleepingStates, 0x18u) << "states 3 and 4 are non-operational";

  const std::uint8_t expectedStates[] = {0, 4, 2, 2};
  for (std::uint8_t state : expectedStates) {
    ASSERT_EQ(send(NvmeOp::kGetPowerState), platform::kErrorSuccess);
    EXPECT_EQ(done.result, state);
    if (state == 4) {
      EXPECT_EQ(drive.wakes(), 0u);
      ASSERT_EQ(send(NvmeOp::kReadHealthLog), platform::kErrorSuccess);
      EXPECT_EQ(drive.wakes(), 1u) << "the log read woke it";
    }
  }
  ASSERT_EQ(send(NvmeOp::kReadHealthLog), platform::kErrorSuccess);
  EXPECT_EQ(ReadCompositeTemperature(data.operator()<512>()), 41);

  EXPECT_EQ(drive.Bus(), platform::DiskBus::kNvme);
  platform::AtaReturned regs;
  EXPECT_NE(drive.Ata({.registers = {.command = platform::kAtaIdentifyDevice},
                       .direction = platform::AtaDirection::kIn,
                       .data = std::span(buffers.nvmeAnswer.data(), 512)},
                      regs),
            platform::kErrorSuccess)
      << "an NVMe drive answers no ATA command";
}

TEST_F(EmulatedDisks, NineXBoardsServeEveryDiskThroughTheSmartDriverOnceItIsInPlace) {
  Install(R"([{"drive": 0, "temperature": 30}, {"drive": 1, "temperature": 31}])", true);
  platform::DeviceHandle vsd;
  EXPECT_FALSE(vsd.Open("\\\\.\\SMARTVSD"));
  const std::string driver = platform::SystemDirectory() + "/iosubsys/smartvsd.vxd";
  std::filesystem::create_directories(std::filesystem::path(driver).parent_path());
  WriteFileBytes(driver, {0x4D, 0x5A});
  ASSERT_TRUE(vsd.Open("\\\\.\\SMARTVSD"));
  ASSERT_TRUE(Send(vsd, SmartOp::kReadData, 1));
  EXPECT_EQ(FindTemperature(buffers_.Data()), 31);
  EXPECT_FALSE(Send(vsd, SmartOp::kReadData, 2));
  platform::DeviceHandle direct;
  EXPECT_FALSE(direct.Open("\\\\.\\PhysicalDrive0"));  // the 9x family has no such device
}

}  // namespace
