// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/system.h"
#include "settings/chiplist.h"
#include "settings/installdir.h"
#include "settings/param.h"
#include "settings/switches.h"
#include "tests/support/temp_root.h"

// A fresh process state: zero Param, empty ChipList, switches off, the install
// directory a temporary folder of its own, which is also the data folder.
class SettingsTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    Param = {};
    TempParam = {};
    ChipList = {};
    TestMode = FanControlMode = DebugMode = false;
    InstallDir = install_.path();
    DataDir.clear();
  }
  void TearDown() override {
    platform::SetScreenSizeProvider(nullptr);
    DebugMode = false;
    DataDir.clear();
    TempRootTest::TearDown();
  }
  std::string SettingsFile() const { return install_.File("settings.dat"); }

  TempDir install_;
};
