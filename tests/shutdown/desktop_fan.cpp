// SPDX-License-Identifier: Apache-2.0
#include "tests/shutdown/desktop_fan.h"

#include <gtest/gtest.h>

#include <fstream>

#include "emulator/board.h"
#include "hardware/detect.h"
#include "hardware/kernel_route.h"
#include "hardware/portio.h"
#include "settings/chiplist.h"
#include "settings/defaults.h"
#include "settings/installdir.h"
#include "settings/param.h"
#include "settings/settingsfile.h"

std::string DesktopBoard() {
  return std::string(CORVANE_BOARDS_DIR) + "/desktop.json";
}

long long FileNumber(const std::string& path) {
  std::ifstream in(path);
  long long v = -1;
  in >> v;
  return v;
}

void WriteDesktopFanSettings(const std::string& installDir, std::int32_t nominal) {
  std::string error;
  auto board = emulator::LoadBoard(DesktopBoard(), error);
  ASSERT_TRUE(board) << error;
  emulator::InstallBoardBackends(board);
  ChipList = ChipListRecord{};
  Param = ParamRecord{};
  SetDefaults();
  CreateBusMutexes();
  ASSERT_TRUE(DetectChips(false));
  ResetKernelChips();
  CloseBusMutexes();
  emulator::InstallRealBackends();
  ASSERT_EQ(Param.Slots[kSlotCpuFan].Chip, 2);
  Param.FanControl[0] = {kSourceCpu, nominal, 1, Param.FanControl[0].PwmOutput};
  InstallDir = installDir;
  ASSERT_EQ(SaveSettings(), 0);
}

std::vector<std::string> DesktopFanEnvironment(const std::string& dir, const std::string& sysfs,
                                               const std::string& root) {
  return {"PATH=/usr/bin:/bin",       "CORVANE_ROOT=" + root, "CORVANE_BOARD=" + DesktopBoard(),
          "CORVANE_SYSFS=" + sysfs,   "HOME=" + dir,          "XDG_RUNTIME_DIR=" + dir,
          "QT_QPA_PLATFORM=offscreen"};
}
