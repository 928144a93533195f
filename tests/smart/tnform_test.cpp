// SPDX-License-Identifier: Apache-2.0
// The service notice window: its texts and controls, and what its OK keeps.
#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gmock/gmock.h>

#include <filesystem>

#include "settings/defaults.h"
#include "settings/installdir.h"
#include "settings/param.h"
#include "smart/tnform.h"
#include "tests/support/layout_check.h"
#include "tests/support/temp_root.h"

namespace {

class TnformTest : public TempRootTest {
 protected:
  static void SetUpTestSuite() {
    if (qApp == nullptr) {
      static int argc = 1;
      static char name[] = "tnform_tests";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);
    }
  }
  void SetUp() override {
    TempRootTest::SetUp();
    InstallDir = install_.path();
    Param = {};
    SetDefaults();
  }
  TempDir install_;
};

TEST_F(TnformTest, SixLinesACheckBoxAndOk) {
  Tnform f;
  EXPECT_EQ(f.windowTitle(), "Corvane Disk Service") << "says what it is, unlike the main window";
  // 457 × 170 in the 8-point font it was drawn for; wider where a line needs it.
  EXPECT_GE(f.width(), 457);
  EXPECT_EQ(f.height(), 170);
  EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(f.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint));
  EXPECT_EQ(f.Memo()->toPlainText(),
            "The program starts with non-administrative privileges.\n"
            "To receive temperature of hard disks in this mode it is necessary to install service.\n"
            "For example:\t\n"
            "  1. Log in as root (with the package: sudo systemctl enable --now corvanesvc.socket).\n"
            "  2. Start Corvane (if not start automatically).\n"
            "  3. Click right button of mouse on tray icon and select \"Install Service\".");
  EXPECT_TRUE(f.Memo()->isReadOnly());
  EXPECT_EQ(f.CheckBox()->text(), "Do not show me again");
  EXPECT_FALSE(f.CheckBox()->isChecked());
  EXPECT_EQ(f.OkButton()->text(), "OK");
  EXPECT_TRUE(f.OkButton()->font().bold());
  EXPECT_EQ(f.OkButton()->geometry(), QRect(f.width() - 81, 112, 65, 25));
}

TEST_F(TnformTest, OkKeepsDoNotShowAgainInTheSettingsFile) {
  struct Case {
    std::uint8_t before;
    bool checked;
    std::uint8_t after;
    bool saved;
  };
  const Case cases[] = {{1, true, 0, true}, {1, false, 1, false}, {0, true, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + (c.checked ? " checked" : ""));
    std::filesystem::remove(install_.File("settings.dat"));
    Param.ShowServiceNotice = c.before;
    Tnform f;
    f.show();
    f.CheckBox()->setChecked(c.checked);
    f.OkButton()->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(Param.ShowServiceNotice, c.after);
    const std::vector<std::uint8_t> saved = ReadFileBytes(install_.File("settings.dat"));
    EXPECT_EQ(!saved.empty(), c.saved);
    if (c.saved) {
      EXPECT_EQ(saved.at(param_offset::kShowServiceNotice), c.after);
    }
  }
}

// Every line of the notice is read whole, in the font the window shows, and
// nothing overlaps.
TEST_F(TnformTest, EveryLineIsReadWhole) {
  Tnform f;
  f.show();
  QApplication::processEvents();
  EXPECT_EQ(f.Memo()->font().pixelSize(), 11) << "the monitor's dialog font";
  EXPECT_THAT(LayoutFaults(f), ::testing::IsEmpty());
}

}  // namespace
