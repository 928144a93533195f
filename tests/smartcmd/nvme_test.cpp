// SPDX-License-Identifier: Apache-2.0
// NVMe admin commands, the two pages' parsers, and reading a disk through a
// device that misbehaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "smartcmd/disk_reader.h"
#include "smartcmd/nvme_admin.h"
#include "smartcmd/nvme_pages.h"

namespace {

TEST(NvmeAdmin, TheThreeCommandsFieldByFieldAndNothingElseIsOne) {
  // Identify CNS 01h; Get Features FID 02h; Get Log Page 02h, 128 dwords (NUMDL 127), all namespaces.
  std::vector<std::uint8_t> data(kNvmeIdentifySize);
  struct Case {
    NvmeOp op;
    std::uint8_t opcode;
    std::uint32_t nsid, cdw10;
    std::size_t dataLength;
  };
  for (const Case& c : {Case{NvmeOp::kIdentifyController, 0x06, 0, 0x01, 4096},
                        Case{NvmeOp::kGetPowerState, 0x0A, 0, 0x02, 0},
                        Case{NvmeOp::kReadHealthLog, 0x02, 0xFFFFFFFF, 0x007F0002, 512}}) {
    const platform::NvmeAdminCommand command = MakeNvmeCommand(c.op, std::span(data.data(), c.dataLength));
    EXPECT_EQ(command.opcode, c.opcode);
    EXPECT_EQ(command.nsid, c.nsid);
    EXPECT_EQ(command.cdw10, c.cdw10);
    EXPECT_EQ(command.cdw11, 0u);
    EXPECT_EQ(NvmeDataSize(c.op), c.dataLength);
    EXPECT_EQ(NvmeOpOf(command), c.op);
  }
  EXPECT_EQ(NvmeAnswerSize(NvmeOp::kIdentifyController), 4100u);
  EXPECT_EQ(NvmeAnswerSize(NvmeOp::kGetPowerState), 4u);
  EXPECT_EQ(NvmeAnswerSize(NvmeOp::kReadHealthLog), 516u);

  // Changed by one field, a command is none of the three.
  const auto identify = MakeNvmeCommand(NvmeOp::kIdentifyController, std::span(data.data(), 4096));
  const auto log = MakeNvmeCommand(NvmeOp::kReadHealthLog, std::span(data.data(), 512));
  struct Tamper {
    const char* what;
    platform::NvmeAdminCommand command;
  };
  auto with = [](platform::NvmeAdminCommand c, auto change) {
    change(c);
    return c;
  };
  for (const Tamper& t : {
           Tamper{"format NVM opcode", with(identify, [](auto& c) { c.opcode = 0x80; })},
           Tamper{"another namespace", with(log, [](auto& c) { c.nsid = 1; })},
           Tamper{"identify namespace list", with(identify, [](auto& c) { c.cdw10 = 0x02; })},
           Tamper{"a longer log", with(log, [](auto& c) { c.cdw10 = 0x00FF0002; })},
           Tamper{"cdw11", with(identify, [](auto& c) { c.cdw11 = 1; })},
           Tamper{"a larger buffer", with(log, [&](auto& c) { c.data = std::span(data.data(), 1024); })},
       }) {
    EXPECT_EQ(NvmeOpOf(t.command), std::nullopt) << t.what;
  }
}

std::array<std::uint8_t, kNvmeIdentifySize> ControllerPage(const char* serial, const char* model,
                                                           const char* firmware) {
  std::array<std::uint8_t, kNvmeIdentifySize> page{};
  std::memset(page.data() + 4, ' ', 68);
  std::memcpy(page.data() + 4, serial, std::strlen(serial));
  std::memcpy(page.data() + 24, model, std::strlen(model));
  std::memcpy(page.data() + 64, firmware, std::strlen(firmware));
  return page;
}

TEST(NvmePages, ControllerTextsAndSleepingStates) {
  auto page = ControllerPage("  S4EWNX0R", "Samsung SSD 970 EVO Plus 1TB", "2B2QEXM7");
  page[263] = 4;  // five power states
  page[2048 + 3 * 32 + 3] = 0x03;
  page[2048 + 4 * 32 + 3] = 0x02;
  page[2048 + 5 * 32 + 3] = 0x02;  // beyond the states the drive has
  NvmeControllerIdentity id = ReadControllerIdentity(page);
  EXPECT_EQ(id.texts.serial, "  S4EWNX0R") << "leading blanks stay";
  EXPECT_EQ(id.texts.model, "Samsung SSD 970 EVO Plus 1TB");
  EXPECT_EQ(id.texts.firmware, "2B2QEXM7") << "a full field, nothing read past byte 71";
  EXPECT_EQ(id.sleepingStates, 0x18u);

  page[263] = 0xFF;  // more states than descriptors: the 32 there are
  page[2048 + 31 * 32 + 3] = 0x02;
  EXPECT_EQ(ReadControllerIdentity(page).sleepingStates, 0x80000038u);

  // Zero padding is padding; a control byte inside makes the text none.
  for (std::size_t i = 24 + 28; i < 64; ++i) page[i] = 0;
  page[64 + 2] = 0x07;
  id = ReadControllerIdentity(page);
  EXPECT_EQ(id.texts.model, "Samsung SSD 970 EVO Plus 1TB");
  EXPECT_EQ(id.texts.firmware, "");
}

TEST(NvmePages, DeviceTexts) {
  EXPECT_EQ(DeviceText(std::string_view("WD Blue  \0\0\n", 12)), "WD Blue");
  EXPECT_EQ(DeviceText("  lead"), "  lead");
  EXPECT_EQ(DeviceText("   "), "");
  EXPECT_EQ(DeviceText(std::string_view("a\0b", 3)), "");
  EXPECT_EQ(DeviceText("tab\there"), "");
  EXPECT_EQ(DeviceText("del\x7F"), "");
  EXPECT_EQ(DeviceText("caf\xE9"), "caf\xE9") << "other bytes are the device's code page";
}

TEST(NvmePages, CompositeTemperature) {
  struct Case {
    std::uint16_t kelvin;
    std::optional<std::int32_t> celsius;
  };
  for (const Case& c : {Case{0, std::nullopt}, Case{1, -272}, Case{273, 0}, Case{313, 40}, Case{528, 255},
                        Case{529, std::nullopt}, Case{0xFFFF, std::nullopt}}) {
    std::array<std::uint8_t, kNvmeHealthLogSize> log{};
    log[0] = 0x02;  // a critical warning does not hide the temperature
    log[1] = static_cast<std::uint8_t>(c.kelvin);
    log[2] = static_cast<std::uint8_t>(c.kelvin >> 8);
    EXPECT_EQ(ReadCompositeTemperature(log), c.celsius) << c.kelvin;
  }
}

// An NVMe drive whose answers a test shapes.
class FakeNvme final : public platform::DeviceFile {
 public:
  std::vector<NvmeOp> seen;
  std::uint32_t powerState = 0;
  std::uint16_t kelvin = 313;
  std::optional<NvmeOp> failing;
  std::optional<NvmeOp> shortAnswer;

  platform::DiskBus Bus() const override { return platform::DiskBus::kNvme; }
  platform::WinError NvmeAdmin(const platform::NvmeAdminCommand& command,
                               platform::NvmeCompletion& completion) override {
    const auto op = NvmeOpOf(command);
    if (!op) return platform::kErrorInvalidParameter;
    seen.push_back(*op);
    if (op == failing) return platform::kErrorIoDevice;
    std::vector<std::uint8_t> data(NvmeDataSize(*op));
    if (op == NvmeOp::kIdentifyController) {
      const auto page = ControllerPage("SN1", "FLASH", "FW1");
      data.assign(page.begin(), page.end());
      data[263] = 4;
      data[2048 + 4 * 32 + 3] = 0x02;  // state 4 sleeps
    }
    if (op == NvmeOp::kReadHealthLog) {
      data[1] = static_cast<std::uint8_t>(kelvin);
      data[2] = static_cast<std::uint8_t>(kelvin >> 8);
    }
    std::copy(data.begin(), data.end(), command.data.begin());
    completion.result = op == NvmeOp::kGetPowerState ? powerState : 0;
    // A short answer: the controller moved less than the command's data, or,
    // for a command without data, told of more than there was.
    completion.transferred = op == shortAnswer ? (data.empty() ? 1 : data.size() - 1) : data.size();
    return platform::kErrorSuccess;
  }
};

class OneDevice final : public platform::DeviceBackend {
 public:
  explicit OneDevice(FakeNvme*& made) : made_(made) {}
  std::unique_ptr<platform::DeviceFile> Open(std::string_view, platform::WinError&) override {
    auto device = std::make_unique<FakeNvme>();
    made_ = device.get();
    return device;
  }

 private:
  FakeNvme*& made_;
};

class DiskReader : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetDeviceBackend(std::make_unique<OneDevice>(drive_));
    ASSERT_TRUE(handle_.Open("\\\\.\\PhysicalDrive0"));
  }
  void TearDown() override {
    handle_.Close();
    platform::SetDeviceBackend(nullptr);
  }
  DriveScan Scan() { return ScanDrive(handle_, 0, kServiceLengths, buffers_); }
  std::optional<std::int32_t> Refresh(const DiskKind& kind) {
    return ReadDriveTemperature(handle_, 0, kind, kServiceLengths, buffers_);
  }

  FakeNvme* drive_ = nullptr;
  platform::DeviceHandle handle_;
  DiskBuffers buffers_;
};

TEST_F(DiskReader, ScansAnNvmeDriveAndLeavesItAsleepWhenItSleeps) {
  DriveScan scan = Scan();
  EXPECT_EQ(scan.kind.bus, platform::DiskBus::kNvme);
  EXPECT_TRUE(scan.identified);
  EXPECT_EQ(scan.texts.model, "FLASH");
  EXPECT_EQ(scan.texts.serial, "SN1");
  EXPECT_EQ(scan.kind.sleepingStates, 0x10u);
  EXPECT_EQ(scan.temperature, 40);
  EXPECT_EQ(drive_->seen, (std::vector<NvmeOp>{NvmeOp::kIdentifyController, NvmeOp::kGetPowerState,
                                               NvmeOp::kReadHealthLog}));

  drive_->seen.clear();
  drive_->kelvin = 320;
  drive_->powerState = 0x24;  // state 4, with workload hint bits above
  EXPECT_EQ(Refresh(scan.kind), std::nullopt);
  EXPECT_EQ(drive_->seen, std::vector<NvmeOp>{NvmeOp::kGetPowerState}) << "the log is not read";
  drive_->powerState = 3;  // an operational low-power state
  EXPECT_EQ(Refresh(scan.kind), 47);
}

TEST_F(DiskReader, FailedAndShortAnswersGiveNoValue) {
  for (NvmeOp op : {NvmeOp::kIdentifyController, NvmeOp::kGetPowerState, NvmeOp::kReadHealthLog}) {
    for (bool shortOne : {false, true}) {
      drive_->failing = shortOne ? std::nullopt : std::optional(op);
      drive_->shortAnswer = shortOne ? std::optional(op) : std::nullopt;
      const DriveScan scan = Scan();
      EXPECT_EQ(scan.identified, op != NvmeOp::kIdentifyController) << int(op) << shortOne;
      EXPECT_EQ(scan.temperature, std::nullopt) << int(op) << shortOne;
    }
  }
  drive_->failing.reset();
  drive_->shortAnswer.reset();
  drive_->kelvin = 0;
  EXPECT_EQ(Scan().temperature, std::nullopt) << "0 K: not reported";
}

}  // namespace
