// A board file: read, and when it is a board, installed as the machine and
// started on as the monitor starts (chip detection, the disk scan as root),
// then one sensor tick shown. Whatever registers and disk pages the board
// gives its chips and disks reach the monitor as a device's bytes would.
#include <string>
#include <string_view>

#include "emulator/board.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/monitor_run.h"
#include "hardware/detect.h"
#include "settings/defaults.h"
#include "settings/installdir.h"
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
  if (InitSmart(InstallDir)) ScanDisks();
  DetectChips();
  ClearAlarmLatches();
  fuzz::ShowOneCycle();
  if (DiskList.DiskCount > 0) RefreshDisks();
  CloseSmart();
  return 0;
}
