// SPDX-License-Identifier: Apache-2.0
#include "platform/nvme_passthrough.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/device.h"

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

  WinError Send(const NvmeAdminCommand& command, std::uint32_t& result) override {
    sent.push_back({command, command.data.size()});
    for (std::size_t i = 0; i < command.data.size(); ++i) command.data[i] = static_cast<std::uint8_t>(i * 7);
    result = 0x1234;
    return error;
  }
};

// The three commands as the SMART code sends them.
NvmeAdminCommand HealthLog(std::span<std::uint8_t> data) {
  return {.opcode = 0x02, .nsid = 0xFFFFFFFF, .cdw10 = 0x007F0002, .cdw11 = 0, .data = data};
}
NvmeAdminCommand PowerState() {
  return {.opcode = 0x0A, .nsid = 0, .cdw10 = 0x02, .cdw11 = 0, .data = {}};
}
NvmeAdminCommand IdentifyController(std::span<std::uint8_t> data) {
  return {.opcode = 0x06, .nsid = 0, .cdw10 = 0x01, .cdw11 = 0, .data = data};
}

TEST(NvmePassThrough, TheThreeCommandsReachTheControllerWithTheirOwnBuffers) {
  FakeController controller;
  std::vector<std::uint8_t> buffer(kNvmeIdentifySize + 16, 0xEE);
  NvmeCompletion done;
  ASSERT_EQ(ServeNvmeCommand(controller, HealthLog(std::span(buffer.data(), 512)), done), kErrorSuccess);
  ASSERT_EQ(controller.sent.size(), 1u);
  EXPECT_EQ(controller.sent[0].command.opcode, 0x02);
  EXPECT_EQ(controller.sent[0].command.nsid, 0xFFFFFFFFu);
  EXPECT_EQ(controller.sent[0].command.cdw10, 0x007F0002u);
  EXPECT_EQ(controller.sent[0].dataLength, 512u);
  EXPECT_EQ(done.result, 0x1234u);
  EXPECT_EQ(done.transferred, 512u);
  EXPECT_EQ(buffer[511], static_cast<std::uint8_t>(511 * 7));
  EXPECT_EQ(buffer[512], 0xEE) << "nothing written past the data";

  ASSERT_EQ(ServeNvmeCommand(controller, PowerState(), done), kErrorSuccess);
  EXPECT_EQ(controller.sent.back().dataLength, 0u);
  EXPECT_EQ(done.transferred, 0u);
  ASSERT_EQ(ServeNvmeCommand(controller, IdentifyController(std::span(buffer.data(), 4096)), done),
            kErrorSuccess);
  EXPECT_EQ(controller.sent.back().dataLength, 4096u);
  EXPECT_EQ(done.transferred, 4096u);
}

TEST(NvmePassThrough, RefusedCommandsNeverReachTheController) {
  FakeController controller;
  std::vector<std::uint8_t> buffer(kNvmeIdentifySize);
  NvmeCompletion done;
  NvmeAdminCommand format = PowerState();
  format.opcode = 0x80;  // FORMAT NVM
  EXPECT_EQ(ServeNvmeCommand(controller, format, done), kErrorInvalidParameter);
  NvmeAdminCommand otherNamespace = HealthLog(std::span(buffer.data(), 512));
  otherNamespace.nsid = 1;
  EXPECT_EQ(ServeNvmeCommand(controller, otherNamespace, done), kErrorInvalidParameter);
  EXPECT_EQ(ServeNvmeCommand(controller, HealthLog(std::span(buffer.data(), 511)), done),
            kErrorInvalidParameter)
      << "a buffer that is not the log's length";
  EXPECT_TRUE(controller.sent.empty());

  controller.error = kErrorIoDevice;
  EXPECT_EQ(ServeNvmeCommand(controller, HealthLog(std::span(buffer.data(), 512)), done), kErrorIoDevice);
}

}  // namespace
