#include "smartcmd/smart_command.h"

#include <algorithm>

namespace {

// One row per command: request code, cBufferSize, then the task-file registers
// features, sector count, sector number, cylinder low, cylinder high, command.
struct CommandRow {
  std::uint32_t code;
  std::uint32_t bufferSize;
  std::uint8_t features;
  std::uint8_t sectorCount;
  std::uint8_t sectorNumber;
  std::uint8_t cylLow;
  std::uint8_t cylHigh;
  std::uint8_t command;
};

constexpr std::array<CommandRow, 3> kCommands = {{
    {platform::kSmartSendDriveCommand, 0, 0xD8, 0x01, 0x01, 0x4F, 0xC2, 0xB0},  // ENABLE
    {platform::kSmartRcvDriveData, 512, 0x00, 0x01, 0x01, 0x00, 0x00, 0xEC},    // IDENTIFY
    {platform::kSmartRcvDriveData, 512, 0xD0, 0x01, 0x01, 0x4F, 0xC2, 0xB0},    // READ DATA
}};

const CommandRow& Row(SmartOp op) {
  return kCommands[static_cast<std::size_t>(op)];
}

}  // namespace

SENDCMDINPARAMS MakeSmartRequest(SmartOp op, std::uint8_t drive) {
  const CommandRow& row = Row(op);
  SENDCMDINPARAMS in;
  in.cBufferSize = row.bufferSize;
  in.irDriveRegs.bFeaturesReg = row.features;
  in.irDriveRegs.bSectorCountReg = row.sectorCount;
  in.irDriveRegs.bSectorNumberReg = row.sectorNumber;
  in.irDriveRegs.bCylLowReg = row.cylLow;
  in.irDriveRegs.bCylHighReg = row.cylHigh;
  in.irDriveRegs.bDriveHeadReg = DriveHeadFor(drive);
  in.irDriveRegs.bCommandReg = row.command;
  in.bDriveNumber = drive;
  return in;
}

std::uint32_t SmartRequestCode(SmartOp op) {
  return Row(op).code;
}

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
