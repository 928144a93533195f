// SPDX-License-Identifier: Apache-2.0
#pragma once

// The main window of a user without rights whose disks come through a test
// service (late_refresh_service.cpp) that holds its answers until the test
// releases them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QString>

#include <fstream>
#include <string>

#include "corvane/mainform.h"
#include "corvane/valuelabel.h"
#include "look/cp1252.h"
#include "smart/smart_access.h"
#include "tests/corvane/monitor_fixture.h"
#include "tests/install/effective_user.h"
#include "tests/install/service_guard.h"

class LateServiceWindowTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "the service runs as root";
    // A disk at drive 0 that a user without rights may not open: the service route.
    nlohmann::json board = nlohmann::json::parse(kTestBoard);
    board["disks"] = nlohmann::json::parse(R"([{"drive": 0, "temperature": [30]}])");
    UseBoard(board.dump());
  }
  void TearDown() override {
    windows_ = {};
    guard_.StopAndRemove();
    MonitorTest::TearDown();
  }

  // The monitor's start-up by a user without rights, until the service's
  // answers to it have been taken when `awaitDisks`.
  void StartAsUser(bool awaitDisks) {
    EffectiveUser user;
    ASSERT_TRUE(user.Dropped());
    Start();
    if (awaitDisks) {
      ASSERT_TRUE(AwaitDisks());
    }
  }

  bool DiskRowShown(std::size_t disk) const {
    return windows_.main->ValueLabelOf(kSlotHd0 + disk)->isVisibleTo(windows_.main.get());
  }
  QString Row(std::size_t disk) const { return windows_.main->ValueLabelOf(kSlotHd0 + disk)->text(); }
  static QString Celsius(const char* bytes) { return FromWin1252(bytes); }
  // A file of the platform root, where the test service looks for its orders.
  void Put(const std::string& name, const std::string& text) const {
    std::ofstream(root_.File(name)) << text << "\n";
  }
  int Received(const std::string& log) const {
    std::ifstream in(root_.File(log));
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  }

  ServiceGuard guard_;
};
