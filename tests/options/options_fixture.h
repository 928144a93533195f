// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <functional>
#include <string>

#include "options/optionsform.h"
#include "tests/corvane/monitor_fixture.h"

class QTreeWidgetItem;

// The monitor started on an emulated board with its options dialog; runs
// under QT_QPA_PLATFORM=offscreen.
class OptionsTest : public MonitorTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  TOptionsForm& Dialog() const { return *windows_.options; }
  // A board with `disks` emulated disks at drives 0, 1, ..., models "MODEL k".
  void UseBoardWithDisks(const std::string& json, int disks);
  // The "Settings.." command.
  void OpenDialog();
  // A mouse click on the tree node with this text.
  void Click(const QString& node);
  // Runs `act` on the next modal window once it is up (the fan-control
  // warning, the colour dialog), while the caller's handler waits for it.
  static void WhenModal(std::function<void(QWidget*)> act);
  ParamRecord StoredSettings() const;
};
