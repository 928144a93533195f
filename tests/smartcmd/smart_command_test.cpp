#include "smartcmd/smart_command.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/last_error.h"

namespace {

struct Sent {
  std::uint32_t code;
  std::vector<std::uint8_t> in;
  std::size_t outLength;
};

// A device that records each request and answers with a recognisable page.
class RecordingDevice final : public platform::DeviceFile {
 public:
  explicit RecordingDevice(std::vector<Sent>& log, bool fail) : log_(log), fail_(fail) {}
  platform::WinError IoControl(std::uint32_t code, std::span<const std::uint8_t> in,
                               std::span<std::uint8_t> out, std::uint32_t& returned) override {
    log_.push_back({code, {in.begin(), in.end()}, out.size()});
    if (fail_) return platform::kErrorIoDevice;
    for (std::size_t i = 16; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i - 16);
    returned = static_cast<std::uint32_t>(out.size());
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

TEST_F(SmartCommandTest, SendsTheThreeRequestsByteForByteWithEachProgramsLengths) {
  Use(false);
  struct Case {
    SmartOp op;
    std::uint8_t drive;
    SmartLengths lengths;
    std::uint32_t code;
    std::vector<std::uint8_t> request;
    std::size_t inLength, outLength;
  };
  const auto enable0 = Request({0, 0, 0, 0, 0xD8, 1, 1, 0x4F, 0xC2, 0xA0, 0xB0, 0, 0});
  const auto identify3 = Request({0, 2, 0, 0, 0x00, 1, 1, 0x00, 0x00, 0xB0, 0xEC, 0, 3});
  const auto read6 = Request({0, 2, 0, 0, 0xD0, 1, 1, 0x4F, 0xC2, 0xA0, 0xB0, 0, 6});
  const auto read7 = Request({0, 2, 0, 0, 0xD0, 1, 1, 0x4F, 0xC2, 0xB0, 0xB0, 0, 7});
  const Case cases[] = {
      {SmartOp::kEnable, 0, kMonitorLengths, 0x0007C084, enable0, 32, 16},
      {SmartOp::kIdentify, 3, kMonitorLengths, 0x0007C088, identify3, 32, 528},
      {SmartOp::kReadData, 6, kMonitorLengths, 0x0007C088, read6, 32, 528},
      {SmartOp::kEnable, 0, kServiceLengths, 0x0007C084, enable0, 33, 528},
      {SmartOp::kIdentify, 3, kServiceLengths, 0x0007C088, identify3, 33, 528},
      {SmartOp::kReadData, 7, kServiceLengths, 0x0007C088, read7, 33, 528},
  };
  SmartBuffers buffers;
  for (const Case& c : cases) {
    log_.clear();
    ASSERT_TRUE(SmartCommand(device_, c.op, c.drive, c.lengths, buffers));
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].code, c.code);
    EXPECT_EQ(log_[0].in, std::vector<std::uint8_t>(c.request.begin(), c.request.begin() + c.inLength));
    EXPECT_EQ(log_[0].outLength, c.outLength);
  }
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
