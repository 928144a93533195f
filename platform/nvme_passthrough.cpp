#include "platform/nvme_passthrough.h"

#include <array>

#include "smartcmd/nvme_admin.h"

namespace platform {

WinError ServeNvmeRequest(NvmeTransport& transport, std::uint32_t code, std::span<const std::uint8_t> in,
                          std::span<std::uint8_t> out, std::uint32_t& returned) {
  const std::optional<NvmeOp> op = DecodeNvmeRequest(code, in);
  if (!op) return kErrorInvalidParameter;  // nothing else reaches the drive
  const std::size_t answerSize = NvmeAnswerSize(*op);
  if (out.size() < answerSize) return kErrorInsufficientBuffer;
  const NvmeAdminRequest request = MakeNvmeRequest(*op);
  const NvmeAdminCommand command{request.opcode, request.nsid, request.cdw10, request.cdw11};
  std::array<std::uint8_t, kNvmeIdentifySize> data{};
  const std::span<std::uint8_t> page(data.data(), NvmeDataSize(*op));
  std::uint32_t result = 0;
  if (const WinError err = transport.Send(command, page, result); err != kErrorSuccess) return err;
  WriteNvmeAnswer(out, result, page);
  returned = static_cast<std::uint32_t>(answerSize);
  return kErrorSuccess;
}

}  // namespace platform
