// SPDX-License-Identifier: Apache-2.0
#include "smartcmd/smart_command.h"

#include <algorithm>

#include "platform/last_error.h"

namespace {

bool Fail(platform::WinError err) {
  platform::SetLastError(err);
  return false;
}

}  // namespace

bool SmartCommand(platform::DeviceHandle& device, SmartOp op, std::uint8_t drive, const SmartLengths& lengths,
                  SmartBuffers& buffers) {
  SerializeSendCmdIn(MakeSmartRequest(op, drive), buffers.request);
  const std::size_t inLength = std::min<std::size_t>(lengths.input, buffers.request.size());
  const std::size_t outLength = std::min<std::size_t>(
      op == SmartOp::kEnable ? lengths.outputEnable : lengths.outputData, buffers.answer.size());
  return SendSmartRecord(device, SmartRequestCode(op),
                         std::span<const std::uint8_t>(buffers.request.data(), inLength),
                         std::span<std::uint8_t>(buffers.answer.data(), outLength));
}

bool SendSmartRecord(platform::DeviceHandle& device, std::uint32_t code, std::span<const std::uint8_t> in,
                     std::span<std::uint8_t> out) {
  const std::optional<SmartOp> op = DecodeSmartRequest(code, in);
  if (!op) return Fail(platform::kErrorInvalidParameter);
  if (out.size() < SmartAnswerSize(*op)) return Fail(platform::kErrorInsufficientBuffer);
  const SENDCMDINPARAMS request = ParseSendCmdIn(in);
  const IDEREGS& r = request.irDriveRegs;
  const bool wantsData = *op != SmartOp::kEnable;
  std::array<std::uint8_t, kSmartDataSize> page{};
  const platform::AtaCommand command{
      .registers = {.features = r.bFeaturesReg,
                    .count = r.bSectorCountReg,
                    .lbaLow = r.bSectorNumberReg,
                    .lbaMid = r.bCylLowReg,
                    .lbaHigh = r.bCylHighReg,
                    .device = r.bDriveHeadReg,
                    .command = r.bCommandReg},
      .direction = wantsData ? platform::AtaDirection::kIn : platform::AtaDirection::kNone,
      .data = wantsData ? std::span<std::uint8_t>(page) : std::span<std::uint8_t>(),
      .drive = request.bDriveNumber};
  platform::AtaReturned returned;
  if (!device.Ata(command, returned)) return false;
  WriteSmartAnswer(out, returned.error,
                   wantsData ? std::span<const std::uint8_t>(page) : std::span<const std::uint8_t>());
  return true;
}
