#include "platform/nvme_passthrough.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/device.h"
#include "smartcmd/nvme_admin.h"

namespace {

using namespace platform;

// Records what would reach the controller and answers with a patterned page.
class FakeController final : public NvmeTransport {
 public:
  struct Sent {
    NvmeAdminCommand command;
    std::size_t dataLength;
  };
  std::vector<Sent> sent;
  WinError error = kErrorSuccess;

  WinError Send(const NvmeAdminCommand& command, std::span<std::uint8_t> data,
                std::uint32_t& result) override {
    sent.push_back({command, data.size()});
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    result = 0x1234;
    return error;
  }
};

std::vector<std::uint8_t> Request(NvmeOp op) {
  std::array<std::uint8_t, kNvmeRequestSize> bytes{};
  SerializeNvmeRequest(MakeNvmeRequest(op), bytes);
  return {bytes.begin(), bytes.end()};
}

TEST(NvmePassThrough, TheThreeCommandsReachTheControllerWithTheirOwnBuffers) {
  FakeController controller;
  std::vector<std::uint8_t> out(kNvmeAnswerMaxSize + 16, 0xEE);
  std::uint32_t returned = 0;
  ASSERT_EQ(ServeNvmeRequest(controller, kNvmeAdminCommand, Request(NvmeOp::kReadHealthLog), out, returned),
            kErrorSuccess);
  ASSERT_EQ(controller.sent.size(), 1u);
  EXPECT_EQ(controller.sent[0].command.opcode, 0x02);
  EXPECT_EQ(controller.sent[0].command.nsid, 0xFFFFFFFFu);
  EXPECT_EQ(controller.sent[0].command.cdw10, 0x007F0002u);
  EXPECT_EQ(controller.sent[0].dataLength, 512u);
  EXPECT_EQ(returned, 516u);
  EXPECT_EQ(out[0], 0x34);
  EXPECT_EQ(out[1], 0x12);
  EXPECT_EQ(out[4 + 511], static_cast<std::uint8_t>(511 * 7));
  EXPECT_EQ(out[516], 0xEE) << "nothing written past the answer";

  ASSERT_EQ(ServeNvmeRequest(controller, kNvmeAdminCommand, Request(NvmeOp::kGetPowerState), out, returned),
            kErrorSuccess);
  EXPECT_EQ(controller.sent.back().dataLength, 0u);
  EXPECT_EQ(returned, 4u);
  ASSERT_EQ(
      ServeNvmeRequest(controller, kNvmeAdminCommand, Request(NvmeOp::kIdentifyController), out, returned),
      kErrorSuccess);
  EXPECT_EQ(controller.sent.back().dataLength, 4096u);
  EXPECT_EQ(returned, 4100u);
}

TEST(NvmePassThrough, RefusedRequestsNeverReachTheController) {
  FakeController controller;
  std::vector<std::uint8_t> out(kNvmeAnswerMaxSize);
  std::uint32_t returned = 0;
  std::vector<std::uint8_t> format = Request(NvmeOp::kGetPowerState);
  format[0] = 0x80;  // FORMAT NVM
  EXPECT_EQ(ServeNvmeRequest(controller, kNvmeAdminCommand, format, out, returned), kErrorInvalidParameter);
  EXPECT_EQ(ServeNvmeRequest(controller, kSmartRcvDriveData, Request(NvmeOp::kReadHealthLog), out, returned),
            kErrorInvalidParameter);
  std::vector<std::uint8_t> small(515);
  EXPECT_EQ(ServeNvmeRequest(controller, kNvmeAdminCommand, Request(NvmeOp::kReadHealthLog), small, returned),
            kErrorInsufficientBuffer);
  EXPECT_TRUE(controller.sent.empty());

  controller.error = kErrorIoDevice;
  EXPECT_EQ(ServeNvmeRequest(controller, kNvmeAdminCommand, Request(NvmeOp::kReadHealthLog), out, returned),
            kErrorIoDevice);
}

}  // namespace
