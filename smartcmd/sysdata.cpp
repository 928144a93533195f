// SPDX-License-Identifier: Apache-2.0
#include "smartcmd/sysdata.h"

#include <algorithm>

#include "platform/byteorder.h"

namespace {

template <std::size_t N>
void WriteText(ByteWriter& w, const CountedText<N>& text) {
  w.U8(text.length);
  w.Bytes(text.chars);
}

template <std::size_t N>
void ReadText(ByteReader& rd, CountedText<N>& text) {
  text.length = std::min<std::uint8_t>(rd.U8(), static_cast<std::uint8_t>(N));
  for (std::uint8_t& c : text.chars) c = rd.U8();
}

std::uint8_t ClampCount(std::uint8_t count) {
  return std::min<std::uint8_t>(count, kMaxDisks);
}

}  // namespace

std::array<std::uint8_t, kSysDataSize> SerializeSysData(const SysData& record) {
  std::array<std::uint8_t, kSysDataSize> out{};
  ByteWriter w(out);
  w.U8(record.DiskCount);
  for (std::int32_t t : record.DiskTemp) w.I32(t);
  for (const auto& t : record.DiskModel) WriteText(w, t);
  for (const auto& t : record.DiskSerial) WriteText(w, t);
  for (const auto& t : record.DiskFirmware) WriteText(w, t);
  w.U8(record.DriveCount);
  w.U8(record.NvmeDisks);
  w.Skip(1);
  w.Bytes(record.DriveNumber);
  return out;
}

void ReadSysData(SysData& record, std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, kSysDataSize> merged = SerializeSysData(record);
  std::copy_n(bytes.begin(), std::min(bytes.size(), merged.size()), merged.begin());

  ByteReader rd(merged);
  record.DiskCount = ClampCount(rd.U8());
  for (std::int32_t& t : record.DiskTemp) t = rd.I32();
  for (auto& t : record.DiskModel) ReadText(rd, t);
  for (auto& t : record.DiskSerial) ReadText(rd, t);
  for (auto& t : record.DiskFirmware) ReadText(rd, t);
  record.DriveCount = ClampCount(rd.U8());
  record.NvmeDisks = rd.U8();
  rd.Skip(1);
  for (std::uint8_t& n : record.DriveNumber) n = rd.U8();
}
