// SPDX-License-Identifier: Apache-2.0
#include "smartcmd/smart_command.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/last_error.h"

namespace {

struct Sent {
  platform::AtaTaskFile registers;
  platform::AtaDirection direction;
  std::size_t dataLength;
  std::uint8_t drive;
};

// A device that records each command and answers with a recognisable page.
class RecordingDevice final : public platform::DeviceFile {
 public:
  explicit RecordingDevice(std::vector<Sent>& log, bool fail) : log_(log), fail_(fail) {}
  platform::WinError Ata(const platform::AtaCommand& command, platform::AtaReturned& returned) override {
    log_.push_back({command.registers, command.direction, command.data.size(), command.drive});
    if (fail_) return platform::kErrorIoDevice;
    for (std::size_t i = 0; i < command.data.size(); ++i) command.data[i] = static_cast<std::uint8_t>(i);
    returned = platform::AtaReturned{};
    return platform::kErrorSuccess;
  }

 private:
  std::vector<Sent>& log_;
  bool fail_;
};

class RecordingBackend final : public platform::DeviceBackend {
 public:
  RecordingBackend(std::vector<Sent>& log, bool fail) : log_(log), fail_(fail) {}
  std::unique_ptr<platform::DeviceFile> Open(std::string_view, platform::WinError&) override {
    return std::make_unique<RecordingDevice>(log_, fail_);
  }

 private:
  std::vector<Sent>& log_;
  bool fail_;
};

class SmartCommandTest : public ::testing::Test {
 protected:
  void Use(bool fail) {
    platform::SetDeviceBackend(std::make_unique<RecordingBackend>(log_, fail));
    ASSERT_TRUE(device_.Open("\\\\.\\PhysicalDrive0"));
  }
  void TearDown() override { platform::SetDeviceBackend(nullptr); }

  std::vector<Sent> log_;
  platform::DeviceHandle device_;
};

std::vector<std::uint8_t> Request(std::vector<std::uint8_t> head) {
  head.resize(33, 0);  // the reserved fields and the data byte are zero
  return head;
}

TEST_F(SmartCommandTest, BuildsTheThreeRequestsByteForByteAndSendsTheCommandsTheyCarry) {
  Use(false);
  struct Case {
    SmartOp op;
    std::uint8_t drive;
    SmartLengths lengths;
    std::uint32_t code;
    std::vector<std::uint8_t> request;
  };
  const auto enable0 = Request({0, 0, 0, 0, 0xD8, 1, 1, 0x4F, 0xC2, 0xA0, 0xB0, 0, 0});
  const auto identify3 = Request({0, 2, 0, 0, 0x00, 1, 1, 0x00, 0x00, 0xB0, 0xEC, 0, 3});
  const auto read6 = Request({0, 2, 0, 0, 0xD0, 1, 1, 0x4F, 0xC2, 0xA0, 0xB0, 0, 6});
  const auto read7 = Request({0, 2, 0, 0, 0xD0, 1, 1, 0x4F, 0xC2, 0xB0, 0xB0, 0, 7});
  const Case cases[] = {
      {SmartOp::kEnable, 0, kMonitorLengths, 0x0007C084, enable0},
      {SmartOp::kIdentify, 3, kMonitorLengths, 0x0007C088, identify3},
      {SmartOp::kReadData, 6, kMonitorLengths, 0x0007C088, read6},
      {SmartOp::kEnable, 0, kServiceLengths, 0x0007C084, enable0},
      {SmartOp::kIdentify, 3, kServiceLengths, 0x0007C088, identify3},
      {SmartOp::kReadData, 7, kServiceLengths, 0x0007C088, read7},
  };
  SmartBuffers buffers;
  for (const Case& c : cases) {
    log_.clear();
    buffers.request.fill(0xEE);
    ASSERT_TRUE(SmartCommand(device_, c.op, c.drive, c.lengths, buffers));
    EXPECT_EQ(SmartRequestCode(c.op), c.code);
    EXPECT_EQ(std::vector<std::uint8_t>(buffers.request.begin(), buffers.request.end()), c.request);
    // The device gets the command the record carries, with the answer's data area to fill.
    ASSERT_EQ(log_.size(), 1u);
    const platform::AtaTaskFile& r = log_[0].registers;
    EXPECT_EQ(
        (std::vector<std::uint8_t>{r.features, r.count, r.lbaLow, r.lbaMid, r.lbaHigh, r.device, r.command}),
        std::vector<std::uint8_t>(c.request.begin() + 4, c.request.begin() + 11));
    EXPECT_EQ(log_[0].drive, c.drive);
    EXPECT_EQ(log_[0].dataLength, c.op == SmartOp::kEnable ? 0u : 512u);
    EXPECT_EQ(log_[0].direction,
              c.op == SmartOp::kEnable ? platform::AtaDirection::kNone : platform::AtaDirection::kIn);
  }
  // Each program's lengths bound the record: a request cut below its 32 fixed
  // bytes or an answer too short for its data never reaches the device.
  log_.clear();
  EXPECT_FALSE(SmartCommand(device_, SmartOp::kIdentify, 0, {31, 16, 528}, buffers));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
  EXPECT_FALSE(SmartCommand(device_, SmartOp::kReadData, 0, {32, 16, 527}, buffers));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInsufficientBuffer);
  EXPECT_TRUE(log_.empty());
  ASSERT_TRUE(SmartCommand(device_, SmartOp::kReadData, 0, kMonitorLengths, buffers));
  // The parsers read the answer's data area in place.
  EXPECT_EQ(buffers.Data()[0], 0);
  EXPECT_EQ(buffers.Data()[511], 511 & 0xFF);
}

TEST_F(SmartCommandTest, ARefusedRequestFailsWithTheDevicesError) {
  Use(true);
  SmartBuffers buffers;
  platform::SetLastError(platform::kErrorSuccess);
  EXPECT_FALSE(SmartCommand(device_, SmartOp::kReadData, 1, kServiceLengths, buffers));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorIoDevice);
}

}  // namespace
