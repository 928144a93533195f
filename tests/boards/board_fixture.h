// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "emulator/board.h"
#include "hardware/fancontrol.h"
#include "hardware/kernel_route.h"
#include "hardware/portio.h"
#include "settings/chiplist.h"
#include "settings/defaults.h"
#include "settings/param.h"
#include "tests/support/temp_root.h"

// A shipped board (boards/) installed as the machine, with fresh process-wide
// records, bus mutexes under a temporary root and port access granted.
class BoardTest : public TempRootTest {
 protected:
  static std::string BoardPath(const std::string& file) {
    return std::string(CORVANE_BOARDS_DIR) + "/" + file;
  }

  static nlohmann::json BoardJson(const std::string& file) {
    std::ifstream in(BoardPath(file));
    return nlohmann::json::parse(in);
  }

  // `ports`: whether the board grants direct port access (a kernel driver of
  // the board may hold the ports).
  void Install(const std::shared_ptr<emulator::Board>& board, bool ports = true) {
    board_ = board;
    emulator::InstallBoardBackends(board_);
    ChipList = ChipListRecord{};
    Param = ParamRecord{};
    SetDefaults();
    ResetFanControlState();
    CreateBusMutexes();
    ASSERT_EQ(InitPortAccess(), ports);
  }

  void Load(const std::string& file, bool ports = true) {
    std::string error;
    auto board = emulator::LoadBoard(BoardPath(file), error);
    ASSERT_TRUE(board) << error;
    Install(board, ports);
  }

  void LoadText(const std::string& text, bool ports = true) {
    std::string error;
    auto board = emulator::LoadBoardText(text, "inline board", error);
    ASSERT_TRUE(board) << error;
    Install(board, ports);
  }

  void TearDown() override {
    ResetKernelChips();
    CloseBusMutexes();
    TempRootTest::TearDown();
  }

  std::shared_ptr<emulator::Board> board_;
};
