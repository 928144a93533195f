// SPDX-License-Identifier: Apache-2.0
// The registry value "sysdata" as the monitor reads it after asking the
// service: laid over the disks of an earlier scan, corrected, and shown. The
// first input byte chooses the reader's capacity (the scan's 610 bytes or the
// refresh's 601) and the value's type; the rest is the value.
#include <algorithm>
#include <string>

#include "emulator/board.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/monitor_run.h"
#include "platform/registry.h"
#include "settings/defaults.h"
#include "settings/param.h"
#include "smart/disklist.h"
#include "smart/smart_access.h"
#include "smartcmd/sysdata.h"

namespace {

// Two disks found by an earlier scan; every disk slot shown, with a correction.
const SysData& EarlierScan() {
  static const SysData earlier = [] {
    std::string error;
    const auto board = emulator::LoadBoardText(R"({"os": "nt"})", "no chip", error);
    FUZZ_CHECK(board != nullptr);
    fuzz::InstallMachine(board);
    SetDefaults();
    for (std::size_t k = 0; k < kDiskSlotCount; ++k) {
      Param.Slots[kSlotHd0 + k].Correction = static_cast<float>(k) - 3.5f;
      Param.Slots[kSlotHd0 + k].Shown = 1;
    }
    SysData rec;
    rec.DiskCount = 2;
    rec.DriveCount = 2;
    rec.DriveNumber = {0, 2, 0, 0, 0, 0, 0, 0};
    rec.DiskTemp[0] = 38;
    rec.DiskTemp[1] = 41;
    rec.DiskModel[0].Set("ST380011A");
    rec.DiskSerial[0].Set("5JV1A2B3");
    rec.DiskFirmware[0].Set("3.06");
    rec.DiskModel[1].Set("MAXTOR 6L080J4");
    return rec;
  }();
  return earlier;
}

template <std::size_t N>
bool Bounded(const std::array<CountedText<N>, kMaxDisks>& texts) {
  return std::all_of(texts.begin(), texts.end(),
                     [](const CountedText<N>& t) { return t.Text().size() <= N; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SysData& earlier = EarlierScan();
  fuzz::Pieces input(data, size);
  const std::uint8_t choice = input.Byte();
  const std::size_t capacity = (choice & 1) != 0 ? kSysDataRefreshLength : kSysDataScanLength;
  const auto value = input.Rest();

  platform::RegistryKey key;
  FUZZ_CHECK(key.Open(kSysDataKey, true, true) == platform::kErrorSuccess);
  const bool binary = (choice & 6) != 2;
  if (binary) {
    FUZZ_CHECK(key.WriteBinary(kSysDataValue, value) == platform::kErrorSuccess);
  } else {
    const std::string text(value.begin(), value.end());
    FUZZ_CHECK(key.WriteString(kSysDataValue, text) == platform::kErrorSuccess);
  }

  DiskList = earlier;
  const bool read = ReadServiceRecord(capacity);
  if (!binary || value.size() > capacity) {
    // Refused: the disks keep their values.
    FUZZ_CHECK(!read);
    FUZZ_CHECK(SerializeSysData(DiskList) == SerializeSysData(earlier));
  } else {
    FUZZ_CHECK(read);
    FUZZ_CHECK(DiskList.DiskCount <= kMaxDisks && DiskList.DriveCount <= kMaxDisks);
    FUZZ_CHECK(Bounded(DiskList.DiskModel) && Bounded(DiskList.DiskSerial) && Bounded(DiskList.DiskFirmware));
  }
  fuzz::ShowOneCycle();
  return 0;
}
