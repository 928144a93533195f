// SPDX-License-Identifier: Apache-2.0
// Every page of the options dialog and its warning laid out so that no
// control sits on another, on a group box's frame or title, or cuts its caption.

#include <gmock/gmock.h>

#include <QApplication>
#include <QGroupBox>
#include <QTreeWidget>

#include <nlohmann/json.hpp>

#include "options/f2p.h"
#include "options/widgets.h"
#include "settings/switches.h"
#include "tests/options/options_fixture.h"
#include "tests/support/layout_check.h"

namespace {

using ::testing::IsEmpty;

class OptionsLayoutTest : public OptionsTest {};

TEST_F(OptionsLayoutTest, NoControlOverlapsOnAnyPage) {
  FanControlMode = true;
  UseBoardWithDisks(kTestBoard, 2);
  Start();
  OpenDialog();
  Dialog().Tree()->expandAll();
  QApplication::processEvents();
  EXPECT_THAT(LayoutFaults(Dialog()), IsEmpty()) << "General";
  for (const char* node : {"Voltages", "Cpu", "+12V", "HD1", "CpuFan"}) {
    Click(node);
    QApplication::processEvents();
    EXPECT_THAT(LayoutFaults(Dialog()), IsEmpty()) << node;
  }
  ASSERT_TRUE(Dialog().FanControlGroup()->isVisible());
  Tf2 warning(&Dialog());
  warning.show();
  QApplication::processEvents();
  EXPECT_THAT(LayoutFaults(warning), IsEmpty()) << "fan-control warning";
}

TEST_F(OptionsLayoutTest, ALongDiskModelIsShortenedWithTheWholeInItsTooltip) {
  // An ATA model fills all 40 characters.
  const std::string model = "WDC WD4003FZEX-00Z4SA0 BLACK 4TB EDITION";
  nlohmann::json board = nlohmann::json::parse(kTestBoard);
  board["disks"] = nlohmann::json::array({{{"drive", 0}, {"model", model}, {"temperature", 35}}});
  UseBoard(board.dump());
  Start();
  OpenDialog();
  Dialog().Tree()->expandAll();
  Click("HD0");
  auto* list = qobject_cast<ElidingComboBox*>(Dialog().SensorBox());
  ASSERT_NE(list, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(list->currentText().toStdString(), model);
  const QString shown = list->DisplayedText();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(model.starts_with(shown.chopped(1).toStdString()));
  EXPECT_EQ(list->toolTip().toStdString(), model);
  EXPECT_THAT(LayoutFaults(Dialog()), IsEmpty());
  // A short model is shown whole, without a tooltip.
  Click("Cpu");
  EXPECT_EQ(Dialog().ChipBox()->toolTip(), "");
}

}  // namespace
