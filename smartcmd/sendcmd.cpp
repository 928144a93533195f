#include "smartcmd/sendcmd.h"

#include "platform/byteorder.h"

namespace {

void WriteRegs(ByteWriter& w, const IDEREGS& r) {
  w.U8(r.bFeaturesReg);
  w.U8(r.bSectorCountReg);
  w.U8(r.bSectorNumberReg);
  w.U8(r.bCylLowReg);
  w.U8(r.bCylHighReg);
  w.U8(r.bDriveHeadReg);
  w.U8(r.bCommandReg);
  w.U8(r.bReserved);
}

IDEREGS ReadRegs(ByteReader& rd) {
  IDEREGS r;
  r.bFeaturesReg = rd.U8();
  r.bSectorCountReg = rd.U8();
  r.bSectorNumberReg = rd.U8();
  r.bCylLowReg = rd.U8();
  r.bCylHighReg = rd.U8();
  r.bDriveHeadReg = rd.U8();
  r.bCommandReg = rd.U8();
  r.bReserved = rd.U8();
  return r;
}

}  // namespace

void SerializeSendCmdIn(const SENDCMDINPARAMS& in, std::span<std::uint8_t> out) {
  ByteWriter w(out);
  w.U32(in.cBufferSize);
  WriteRegs(w, in.irDriveRegs);
  w.U8(in.bDriveNumber);
  for (std::uint8_t b : in.bReserved) w.U8(b);
  for (std::uint32_t d : in.dwReserved) w.U32(d);
  w.U8(in.bBuffer);
}

SENDCMDINPARAMS ParseSendCmdIn(std::span<const std::uint8_t> bytes) {
  ByteReader rd(bytes);
  SENDCMDINPARAMS in;
  in.cBufferSize = rd.U32();
  in.irDriveRegs = ReadRegs(rd);
  in.bDriveNumber = rd.U8();
  for (std::uint8_t& b : in.bReserved) b = rd.U8();
  for (std::uint32_t& d : in.dwReserved) d = rd.U32();
  in.bBuffer = rd.U8();
  return in;
}

void SerializeSendCmdOut(const SENDCMDOUTPARAMS& answer, std::span<std::uint8_t> out) {
  ByteWriter w(out);
  w.U32(answer.cBufferSize);
  w.U8(answer.DriverStatus.bDriverError);
  w.U8(answer.DriverStatus.bIDEError);
  for (std::uint8_t b : answer.DriverStatus.bReserved) w.U8(b);
  for (std::uint32_t d : answer.DriverStatus.dwReserved) w.U32(d);
  w.Bytes(answer.bBuffer);
}

SENDCMDOUTPARAMS ParseSendCmdOut(std::span<const std::uint8_t> bytes) {
  ByteReader rd(bytes);
  SENDCMDOUTPARAMS answer;
  answer.cBufferSize = rd.U32();
  answer.DriverStatus.bDriverError = rd.U8();
  answer.DriverStatus.bIDEError = rd.U8();
  for (std::uint8_t& b : answer.DriverStatus.bReserved) b = rd.U8();
  for (std::uint32_t& d : answer.DriverStatus.dwReserved) d = rd.U32();
  for (std::uint8_t& b : answer.bBuffer) b = rd.U8();
  return answer;
}
