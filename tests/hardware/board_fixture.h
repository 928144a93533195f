// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emulator/board.h"
#include "hardware/smbus.h"
#include "platform/ports.h"
#include "settings/log.h"
#include "tests/settings/settings_fixture.h"

// A fresh process state with an emulated board as the machine. Boards come
// from boards/ by name or from JSON text; at the end the ports are closed
// again and the platform is NT.
class BoardTest : public SettingsTest {
 protected:
  void TearDown() override {
    LogClose();
    platform::SetPortBackend(nullptr);
    platform::ClearEmulatedPlatformId();
    SmbusBase = 0;
    SettingsTest::TearDown();
  }

  static std::string BoardPath(const std::string& name) {
    return std::string(CORVANE_BOARDS_DIR) + "/" + name;
  }

  std::shared_ptr<emulator::Board> InstallFile(const std::string& name) {
    std::string error;
    auto board = emulator::LoadBoard(BoardPath(name), error);
    EXPECT_TRUE(board) << error;
    if (board) emulator::InstallBoardBackends(board);
    return board;
  }

  std::shared_ptr<emulator::Board> InstallText(const std::string& json) {
    std::string error;
    auto board = emulator::LoadBoardText(json, "test board", error);
    EXPECT_TRUE(board) << error;
    if (board) emulator::InstallBoardBackends(board);
    return board;
  }

  // Debug logging to the install directory's debug.txt.
  void StartLog() {
    DebugMode = true;
    LogOpen();
  }
  // The messages logged since StartLog, without date, time and "Log opened".
  std::vector<std::string> LoggedMessages() {
    LogClose();
    std::vector<std::string> messages;
    const std::string text = ReadFileText(install_.File("debug.txt"));
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      const std::string line = text.substr(start, end - start);
      const std::size_t sep = line.find("     ");
      messages.push_back(sep == std::string::npos ? line : line.substr(sep + 5));
    }
    if (!messages.empty() && messages.front() == "Log opened") messages.erase(messages.begin());
    if (!messages.empty() && messages.back() == "Log closed") messages.pop_back();
    return messages;
  }
};
