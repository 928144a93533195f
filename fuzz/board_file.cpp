// SPDX-License-Identifier: Apache-2.0
// A board file: read, and when it is a board, installed as the machine, the
// monitor started on it (the disk scan, chip detection), one sensor tick shown
// and the disks renewed, and the monitor stopped. Whatever registers and disk pages the board
// gives its chips and disks reach the monitor as a device's bytes would.
#include <string>
#include <string_view>

#include "core/monitor_core.h"
#include "emulator/board.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/monitor_run.h"
#include "smart/disklist.h"
#include "smart/smart_access.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto board = emulator::LoadBoardText(text, "fuzz.json", error);
  if (board == nullptr) {
    FUZZ_CHECK(error.rfind("fuzz.json: ", 0) == 0);
    return 0;
  }
  FUZZ_CHECK(error.empty());
  fuzz::InstallMachine(board);
  StartMonitor();
  fuzz::ShowOneCycle();
  if (DiskList.DiskCount > 0) RefreshDisks();
  StopMonitor();
  return 0;
}
