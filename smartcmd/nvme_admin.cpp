#include "smartcmd/nvme_admin.h"

#include "platform/byteorder.h"
#include "platform/device.h"

namespace {

// NUMDL of GET LOG PAGE: the number of dwords less one, in bits 31:16 of cdw10.
constexpr std::uint32_t kHealthLogCdw10 = ((kNvmeHealthLogSize / 4 - 1) << 16) | kNvmeLogHealth;

}  // namespace

NvmeAdminRequest MakeNvmeRequest(NvmeOp op) {
  switch (op) {
    case NvmeOp::kIdentifyController:
      return {kNvmeAdminIdentify, 0, kNvmeCnsController, 0, kNvmeIdentifySize};
    case NvmeOp::kGetPowerState:
      return {kNvmeAdminGetFeatures, 0, kNvmeFeaturePowerManagement, 0, 0};
    case NvmeOp::kReadHealthLog:
      return {kNvmeAdminGetLogPage, kNvmeGlobalNamespace, kHealthLogCdw10, 0, kNvmeHealthLogSize};
  }
  return {};
}

void SerializeNvmeRequest(const NvmeAdminRequest& request, std::span<std::uint8_t, kNvmeRequestSize> out) {
  ByteWriter w(out);
  w.U8(request.opcode);
  w.U8(0);   // flags
  w.U16(0);  // reserved
  w.U32(request.nsid);
  w.U32(request.cdw10);
  w.U32(request.cdw11);
  w.U32(request.dataLength);
}

NvmeAdminRequest ParseNvmeRequest(std::span<const std::uint8_t> bytes) {
  ByteReader rd(bytes);
  NvmeAdminRequest request;
  request.opcode = rd.U8();
  rd.Skip(3);
  request.nsid = rd.U32();
  request.cdw10 = rd.U32();
  request.cdw11 = rd.U32();
  request.dataLength = rd.U32();
  return request;
}

std::optional<NvmeOp> DecodeNvmeRequest(std::uint32_t code, std::span<const std::uint8_t> in) {
  if (code != platform::kNvmeAdminCommand || in.size() < kNvmeRequestSize) return std::nullopt;
  if (in[1] != 0 || in[2] != 0 || in[3] != 0) return std::nullopt;
  const NvmeAdminRequest request = ParseNvmeRequest(in);
  for (NvmeOp op : {NvmeOp::kIdentifyController, NvmeOp::kGetPowerState, NvmeOp::kReadHealthLog}) {
    const NvmeAdminRequest want = MakeNvmeRequest(op);
    if (request.opcode == want.opcode && request.nsid == want.nsid && request.cdw10 == want.cdw10 &&
        request.cdw11 == want.cdw11 && request.dataLength == want.dataLength) {
      return op;
    }
  }
  return std::nullopt;
}

std::size_t NvmeDataSize(NvmeOp op) {
  return MakeNvmeRequest(op).dataLength;
}

std::size_t NvmeAnswerSize(NvmeOp op) {
  return kNvmeAnswerHeaderSize + NvmeDataSize(op);
}

void WriteNvmeAnswer(std::span<std::uint8_t> out, std::uint32_t result, std::span<const std::uint8_t> data) {
  ByteWriter w(out);
  w.U32(result);
  w.Bytes(data);
}
