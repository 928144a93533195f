// Every page of the options dialog and its warning laid out so that no
// control sits on another, on a group box's frame or title, or cuts its caption.

#include <gmock/gmock.h>

#include <QApplication>
#include <QGroupBox>
#include <QTreeWidget>

#include "options/f2p.h"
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

}  // namespace
