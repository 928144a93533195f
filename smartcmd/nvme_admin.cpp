// SPDX-License-Identifier: Apache-2.0
#include "smartcmd/nvme_admin.h"

namespace {

// The fields of each command, its data length included.
struct NvmeShape {
  std::uint8_t opcode;
  std::uint32_t nsid;
  std::uint32_t cdw10;
  std::size_t dataLength;
};

NvmeShape ShapeOf(NvmeOp op) {
  switch (op) {
    case NvmeOp::kIdentifyController:
      return {platform::kNvmeAdminIdentify, 0, platform::kNvmeCnsController, kNvmeIdentifySize};
    case NvmeOp::kGetPowerState:
      return {platform::kNvmeAdminGetFeatures, 0, platform::kNvmeFeaturePowerManagement, 0};
    case NvmeOp::kReadHealthLog:
      return {platform::kNvmeAdminGetLogPage, platform::kNvmeGlobalNamespace, platform::kNvmeHealthLogCdw10,
              kNvmeHealthLogSize};
  }
  return {};
}

}  // namespace

platform::NvmeAdminCommand MakeNvmeCommand(NvmeOp op, std::span<std::uint8_t> data) {
  const NvmeShape shape = ShapeOf(op);
  return {.opcode = shape.opcode, .nsid = shape.nsid, .cdw10 = shape.cdw10, .cdw11 = 0, .data = data};
}

std::optional<NvmeOp> NvmeOpOf(const platform::NvmeAdminCommand& command) {
  for (NvmeOp op : {NvmeOp::kIdentifyController, NvmeOp::kGetPowerState, NvmeOp::kReadHealthLog}) {
    const NvmeShape want = ShapeOf(op);
    if (command.opcode == want.opcode && command.nsid == want.nsid && command.cdw10 == want.cdw10 &&
        command.cdw11 == 0 && command.data.size() == want.dataLength) {
      return op;
    }
  }
  return std::nullopt;
}

std::size_t NvmeDataSize(NvmeOp op) {
  return ShapeOf(op).dataLength;
}

std::size_t NvmeAnswerSize(NvmeOp op) {
  return kNvmeAnswerHeaderSize + NvmeDataSize(op);
}
