// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <ostream>

#include <string>
#include <vector>

#include "corvane/app.h"
#include "options/options_tree.h"
#include "tests/support/temp_root.h"

// A monitor started on an emulated board: a fresh platform root, an install
// directory of its own named by the registry, the board's backends installed,
// process-wide records reset. Runs under QT_QPA_PLATFORM=offscreen.
class MonitorTest : public TempRootTest {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Installs the backends of a board given as JSON text.
  void UseBoard(const std::string& json);
  // Creates the windows in their order; the start-up runs.
  void Start();
  // "Exit" through the menu.
  void Exit();
  // Runs the window's events until the start-up's disks are in, when they
  // were asked of the SMART service on a worker (at most 10 s); false if not.
  static bool AwaitDisks();
  // Runs the window's events until the service items show the state asked of
  // the service manager on a worker (at most 10 s); false if not.
  bool AwaitServiceMenu();
  std::string SettingsFile() const { return install_.File("settings.dat"); }
  // The texts of the settings tree's children of a root, in order.
  QStringList Children(TreeRoot root) const;
  // A register of the ISA chip, bank 0.
  static std::uint8_t IsaRegister(std::uint8_t index);

  TempDir install_;
  MonitorWindows windows_;
  // Message boxes ("caption: text") and service notices given so far.
  std::vector<std::string> messageBoxes_;
  int notices_ = 0;
};

// A W83627HF on the ISA pair: Sys 40 °C, Cpu 75 °C (over the default limit of
// 70), Aux 31 °C; its first two fans follow their PWM outputs.
extern const char* const kTestBoard;

// QStrings in failure messages as readable text.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
