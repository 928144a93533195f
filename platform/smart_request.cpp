#include "platform/smart_request.h"

#include "platform/ata_passthrough.h"
#include "platform/byteorder.h"
#include "platform/device.h"

namespace platform {

namespace {

constexpr std::size_t kRequestMinSize = 32;  // SENDCMDINPARAMS without its data byte
constexpr std::size_t kAnswerHeaderSize = 16;
constexpr std::size_t kReservedSize = 10;

}  // namespace

std::optional<SmartRequest> DecodeSmartRequest(std::uint32_t code, std::span<const std::uint8_t> in) {
  if (in.size() < kRequestMinSize) return std::nullopt;
  // The task-file registers from offset 4: features, count, LBA low, mid, high, device, command.
  const std::uint8_t features = in[4];
  const std::uint8_t command = in[10];
  const bool smartRegs = command == kAtaSmart && in[7] == kSmartLbaMid && in[8] == kSmartLbaHigh;
  if (code == kSmartSendDriveCommand && smartRegs && features == kSmartEnableFeature)
    return SmartRequest::kEnable;
  if (code == kSmartRcvDriveData && command == kAtaIdentifyDevice) return SmartRequest::kIdentify;
  if (code == kSmartRcvDriveData && smartRegs && features == kSmartReadDataFeature)
    return SmartRequest::kReadData;
  return std::nullopt;
}

std::size_t SmartAnswerSize(bool withPage) {
  return kAnswerHeaderSize + (withPage ? kSmartPageSize : 0);
}

void WriteSmartAnswer(std::span<std::uint8_t> out, std::uint8_t ideError,
                      std::span<const std::uint8_t> page) {
  ByteWriter w(out);
  w.U32(static_cast<std::uint32_t>(page.size()));  // cBufferSize
  w.U8(0);                                         // bDriverError
  w.U8(ideError);                                  // bIDEError
  for (std::size_t i = 0; i < kReservedSize; ++i) w.U8(0);
  w.Bytes(page);
}

}  // namespace platform
