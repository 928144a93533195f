// SPDX-License-Identifier: Apache-2.0
// IDENTIFY DEVICE data as a disk answers it: the model, serial and firmware
// texts, and their way through the sysdata record the service writes.
#include <algorithm>
#include <array>

#include "fuzz/fuzz_support.h"
#include "smartcmd/identify.h"
#include "smartcmd/sysdata.h"

namespace {

// The text of a field as read: swapped byte pairs, trailing blanks dropped.
void CheckField(const std::string& text, std::size_t maxLength) {
  FUZZ_CHECK(text.size() <= maxLength);
  FUZZ_CHECK(text.empty() || text.back() != ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A page is 512 bytes; a short answer leaves the rest of the buffer zero.
  std::array<std::uint8_t, kSmartDataSize> page{};
  std::copy_n(data, std::min(size, page.size()), page.begin());
  const IdentifyStrings texts = ReadIdentifyStrings(page);
  CheckField(texts.model, 40);
  CheckField(texts.serial, 20);
  CheckField(texts.firmware, 8);
  // ATA keeps the first character of each pair in the high byte.
  if (!texts.model.empty()) FUZZ_CHECK(static_cast<std::uint8_t>(texts.model[0]) == page[55]);

  // Into the record, through its bytes, and back.
  SysData record;
  record.DiskCount = 1;
  record.DiskModel[0].Set(texts.model);
  record.DiskSerial[0].Set(texts.serial);
  record.DiskFirmware[0].Set(texts.firmware);
  const auto bytes = SerializeSysData(record);
  SysData back;
  ReadSysData(back, std::span(bytes.data(), kSysDataScanLength));
  FUZZ_CHECK(back.DiskModel[0].Text() == texts.model);
  FUZZ_CHECK(back.DiskSerial[0].Text() == texts.serial);
  FUZZ_CHECK(back.DiskFirmware[0].Text() == texts.firmware);
  return 0;
}
