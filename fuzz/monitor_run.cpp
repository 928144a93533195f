// SPDX-License-Identifier: Apache-2.0
#include "fuzz/monitor_run.h"

#include <filesystem>

#include "display/alarms.h"
#include "display/labels.h"
#include "display/layout.h"
#include "display/tray_text.h"
#include "fuzz/fuzz_support.h"
#include "hardware/fancontrol.h"
#include "hardware/update.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/sleep.h"
#include "report/report_output.h"
#include "settings/chiplist.h"
#include "settings/installdir.h"
#include "settings/param.h"
#include "smart/disklist.h"
#include "smart/service_notice.h"

namespace fuzz {

void UsePrivateRoot() {
  static const bool done = [] {
    const std::string root = RunFolder() + "/root";
    const std::string install = RunFolder() + "/install";
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(install);
    platform::SetRoot(root);
    platform::RegistryKey product;
    FUZZ_CHECK(product.Open(kProductKey, true, true) == platform::kErrorSuccess);
    FUZZ_CHECK(product.WriteString("PATH", install) == platform::kErrorSuccess);
    InstallDir = install;
    // Boxes and notices would only fill the fuzzer's output.
    platform::SetMessageBoxPresenter([](std::string_view, std::string_view, platform::MessageBoxIcon) {});
    SetServiceNoticePresenter([] {});
    // The emulated bus answers at once; its fixed pauses would only slow the
    // runs down (a hang shows as a timeout all the same).
    platform::SetSleepHandler([](unsigned) {});
    return true;
  }();
  (void)done;
}

void InstallMachine(const std::shared_ptr<emulator::Board>& board) {
  FUZZ_CHECK(board != nullptr);
  UsePrivateRoot();
  emulator::InstallBoardBackends(board);
  ChipList = ChipListRecord{};
  DiskList = {};
  Param = ParamRecord{};
  ResetFanControlState();
}

void ShowOneCycle() {
  UpdateCycle();
  DiskReadings disks;
  disks.count = DiskList.DiskCount;
  disks.temps = DiskList.DiskTemp;
  RunLabelPass(disks);
  ComputeTrayPlan(true, NoSensorFound(disks.count));
  AlarmListLines();
  ReportText();
  ReportJson().dump();
}

}  // namespace fuzz
