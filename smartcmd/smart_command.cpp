#include "smartcmd/smart_command.h"

#include <algorithm>

bool SmartCommand(platform::DeviceHandle& device, SmartOp op, std::uint8_t drive, const SmartLengths& lengths,
                  SmartBuffers& buffers) {
  SerializeSendCmdIn(MakeSmartRequest(op, drive), buffers.request);
  const std::size_t inLength = std::min<std::size_t>(lengths.input, buffers.request.size());
  const std::size_t outLength = std::min<std::size_t>(
      op == SmartOp::kEnable ? lengths.outputEnable : lengths.outputData, buffers.answer.size());
  return device.IoControl(SmartRequestCode(op),
                          std::span<const std::uint8_t>(buffers.request.data(), inLength),
                          std::span<std::uint8_t>(buffers.answer.data(), outLength));
}
