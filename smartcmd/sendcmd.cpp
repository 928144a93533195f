// SPDX-License-Identifier: Apache-2.0
#include "smartcmd/sendcmd.h"

#include "platform/byteorder.h"
#include "platform/disk_command.h"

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

using platform::kAtaIdentifyDevice;
using platform::kAtaSmart;
using platform::kSmartLbaHigh;
using platform::kSmartLbaMid;

constexpr std::array<CommandRow, 3> kCommands = {{
    {kSmartSendDriveCommand, 0, platform::kSmartEnableFeature, 1, 1, kSmartLbaMid, kSmartLbaHigh, kAtaSmart},
    {kSmartRcvDriveData, kSmartDataSize, 0, 1, 1, 0, 0, kAtaIdentifyDevice},
    {kSmartRcvDriveData, kSmartDataSize, platform::kSmartReadDataFeature, 1, 1, kSmartLbaMid, kSmartLbaHigh,
     kAtaSmart},
}};

const CommandRow& Row(SmartOp op) {
  return kCommands[static_cast<std::size_t>(op)];
}

constexpr std::size_t kReservedStatusBytes = 10;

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

void SerializeSendCmdIn(const SENDCMDINPARAMS& in, std::span<std::uint8_t> out) {
  ByteWriter w(out);
  w.U32(in.cBufferSize);
  const IDEREGS& r = in.irDriveRegs;
  for (std::uint8_t b : {r.bFeaturesReg, r.bSectorCountReg, r.bSectorNumberReg, r.bCylLowReg, r.bCylHighReg,
                         r.bDriveHeadReg, r.bCommandReg, r.bReserved}) {
    w.U8(b);
  }
  w.U8(in.bDriveNumber);
  for (std::uint8_t b : in.bReserved) w.U8(b);
  for (std::uint32_t d : in.dwReserved) w.U32(d);
  w.U8(in.bBuffer);
}

SENDCMDINPARAMS ParseSendCmdIn(std::span<const std::uint8_t> bytes) {
  ByteReader rd(bytes);
  SENDCMDINPARAMS in;
  in.cBufferSize = rd.U32();
  IDEREGS& r = in.irDriveRegs;
  for (std::uint8_t* b : {&r.bFeaturesReg, &r.bSectorCountReg, &r.bSectorNumberReg, &r.bCylLowReg,
                          &r.bCylHighReg, &r.bDriveHeadReg, &r.bCommandReg, &r.bReserved}) {
    *b = rd.U8();
  }
  in.bDriveNumber = rd.U8();
  for (std::uint8_t& b : in.bReserved) b = rd.U8();
  for (std::uint32_t& d : in.dwReserved) d = rd.U32();
  in.bBuffer = rd.U8();
  return in;
}

std::optional<SmartOp> DecodeSmartRequest(std::uint32_t code, std::span<const std::uint8_t> in) {
  if (in.size() < kSendCmdInBufferOffset) return std::nullopt;
  const IDEREGS regs = ParseSendCmdIn(in).irDriveRegs;
  for (SmartOp op : {SmartOp::kEnable, SmartOp::kIdentify, SmartOp::kReadData}) {
    const CommandRow& row = Row(op);
    if (code != row.code || regs.bCommandReg != row.command) continue;
    if (row.command != kAtaSmart) return op;
    if (regs.bFeaturesReg == row.features && regs.bCylLowReg == row.cylLow && regs.bCylHighReg == row.cylHigh)
      return op;
  }
  return std::nullopt;
}

std::size_t SmartAnswerSize(SmartOp op) {
  return kSendCmdOutHeaderSize + (op == SmartOp::kEnable ? 0 : kSmartDataSize);
}

void WriteSmartAnswer(std::span<std::uint8_t> out, std::uint8_t ideError,
                      std::span<const std::uint8_t> page) {
  ByteWriter w(out);
  w.U32(static_cast<std::uint32_t>(page.size()));  // cBufferSize
  w.U8(0);                                         // bDriverError
  w.U8(ideError);                                  // bIDEError
  for (std::size_t i = 0; i < kReservedStatusBytes; ++i) w.U8(0);
  w.Bytes(page);
}
