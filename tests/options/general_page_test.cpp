// SPDX-License-Identifier: Apache-2.0
// The General page: filling, the intervals, the transparency preview, the
// tray settings and "Start at login".

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/monitor_core.h"
#include "corvane/mainform.h"
#include "options/run_key.h"
#include "options/widgets.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "settings/installdir.h"
#include "settings/param.h"
#include "tests/install/effective_user.h"
#include "tests/options/options_fixture.h"

namespace {

class GeneralPageTest : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  }
  void TearDown() override {
    OptionsTest::TearDown();
    unsetenv("XDG_CONFIG_HOME");
    platform::ClearEmulatedPlatformId();
  }
  static void CreateRunKey() {
    platform::RegistryKey key;
    ASSERT_EQ(key.Open(kRunKey, true, true), platform::kErrorSuccess);
  }
  static std::string RunValue() {
    platform::RegistryKey key;
    std::string data;
    if (key.Open(kRunKey, false, false) != platform::kErrorSuccess) return "<no key>";
    if (key.ReadString(kRunValue, data) != platform::kErrorSuccess) return "<no value>";
    return data;
  }
  std::string Autostart() const { return config_.File("autostart/corvane.desktop"); }

  TempDir config_;
};

TEST_F(GeneralPageTest, FillsFromTheSettings) {
  UseBoard(kTestBoard);
  Start();
  Param.StartMinimized = 1;
  Param.WindowMode = 1;
  Param.DiskInterval = 300;
  Param.SensorInterval = 12;
  Param.Alpha = 20;
  Param.TraySource = 18;
  Param.Fahrenheit = 1;
  Param.TrayColor = 0x0000FF00;
  OpenDialog();
  TOptionsForm& d = Dialog();
  EXPECT_TRUE(d.StartMinimizedBox()->isChecked());
  EXPECT_TRUE(d.ModeButton(1)->isChecked());
  EXPECT_EQ(d.DiskIntervalEdit()->text(), "300");
  EXPECT_EQ(d.SensorIntervalEdit()->text(), "12");
  EXPECT_EQ(d.AlphaSlider()->value(), 20);
  EXPECT_TRUE(d.AlphaSlider()->isEnabled());
  EXPECT_EQ(d.TraySourceBox()->currentText(), "Aux temp");
  EXPECT_TRUE(d.FahrenheitButton()->isChecked());
  EXPECT_EQ(d.Swatch()->Color(), QColor(0, 255, 0));
  EXPECT_TRUE(TempParam == Param);

  // Fahrenheit, then Celsius; the tray source by its list.
  d.CelsiusButton()->click();
  EXPECT_EQ(TempParam.Fahrenheit, 0);
  d.FahrenheitButton()->click();
  EXPECT_EQ(TempParam.Fahrenheit, 1);
  d.TraySourceBox()->setCurrentIndex(1);
  d.ComboBox4Change(1);
  EXPECT_EQ(TempParam.TraySource, 17);
  d.StartMinimizedBox()->click();
  EXPECT_EQ(TempParam.StartMinimized, 0);
  EXPECT_EQ(Param.StartMinimized, 1);
}

TEST_F(GeneralPageTest, IntervalButtonsStopAtTheirBounds) {
  UseBoard(kTestBoard);
  Start();
  Param.DiskInterval = 60;
  Param.SensorInterval = 600;
  OpenDialog();
  Dialog().SpinButton4DownClick();
  Dialog().SpinButton5UpClick();
  EXPECT_EQ(Dialog().DiskIntervalEdit()->text(), "60");
  EXPECT_EQ(Dialog().SensorIntervalEdit()->text(), "600");
  Dialog().SpinButton4UpClick();
  Dialog().SpinButton5DownClick();
  EXPECT_EQ(TempParam.DiskInterval, 61);
  EXPECT_EQ(TempParam.SensorInterval, 599);
  EXPECT_EQ(Dialog().DiskIntervalEdit()->text(), "61");
}

TEST_F(GeneralPageTest, SliderPreviewsTheOpacityAndCancelTakesItBack) {
  UseBoard(kTestBoard);
  Start();
  Param.Alpha = 5;
  OpenDialog();
  TMainForm& m = *windows_.main;
  EXPECT_NEAR(m.windowOpacity(), 242 / 255.0, 1e-3);
  Dialog().AlphaSlider()->setValue(94);
  EXPECT_EQ(TempParam.Alpha, 94);
  EXPECT_NEAR(m.windowOpacity(), 15 / 255.0, 1e-3);
  Dialog().CancelButton()->click();
  EXPECT_NEAR(m.windowOpacity(), 242 / 255.0, 1e-3);
  EXPECT_EQ(Param.Alpha, 5);
}

TEST_F(GeneralPageTest, NineXFamilyDisablesTheSliderAtZero) {
  std::string board = kTestBoard;
  board.replace(board.find("\"nt\""), 4, "\"9x\"");
  UseBoard(board);
  Start();
  ASSERT_NE(OsVersion.dwPlatformId, platform::kPlatformWin32Nt);
  Param.Alpha = 30;
  OpenDialog();
  EXPECT_FALSE(Dialog().AlphaSlider()->isEnabled());
  EXPECT_EQ(Dialog().AlphaSlider()->value(), 0);
  EXPECT_TRUE(Dialog().OkButton()->icon().isNull());
  EXPECT_TRUE(Dialog().CancelButton()->icon().isNull());
}

TEST_F(GeneralPageTest, ColourDialogSetsTheTrayColour) {
  UseBoard(kTestBoard);
  Start();
  OpenDialog();
  WhenModal([](QWidget* modal) {
    auto* dialog = qobject_cast<QColorDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
    dialog->accept();
  });
  Dialog().Label12Click();
  EXPECT_EQ(TempParam.TrayColor, 0x00563412u);
  EXPECT_EQ(Dialog().Swatch()->Color(), QColor(0x12, 0x34, 0x56));
  const std::uint32_t chosen = TempParam.TrayColor;
  WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  Dialog().Label12Click();
  EXPECT_EQ(TempParam.TrayColor, chosen);
}

TEST_F(GeneralPageTest, RunWithWindowsActsAtOnceAndOutlivesCancel) {
  CreateRunKey();
  UseBoard(kTestBoard);
  Start();
  OpenDialog();
  QCheckBox* run = Dialog().RunBox();
  EXPECT_TRUE(run->isEnabled());
  EXPECT_FALSE(run->isChecked());
  run->click();
  EXPECT_TRUE(run->isChecked());
  EXPECT_EQ(RunValue(), InstallDir + "\\" + ProgramFileName());
  ASSERT_TRUE(FileExists(Autostart()));
  const std::string entry = ReadFileText(Autostart());
  EXPECT_NE(entry.find("Exec=\"" + install_.path() + "/" + ProgramFileName() + "\""), std::string::npos);
  EXPECT_NE(entry.find("Path=" + install_.path() + "\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("TryExec=" + install_.path() + "/" + ProgramFileName() + "\n"), std::string::npos)
      << entry;
  Dialog().CancelButton()->click();
  EXPECT_EQ(RunValue(), InstallDir + "\\" + ProgramFileName());

  OpenDialog();
  EXPECT_TRUE(run->isChecked());
  run->click();
  EXPECT_FALSE(run->isChecked());
  EXPECT_EQ(RunValue(), "<no value>");
  EXPECT_FALSE(FileExists(Autostart()));
}

TEST_F(GeneralPageTest, FoundEntryIsWrittenAnewAtCreation) {
  CreateRunKey();
  ASSERT_EQ(::mkdir(config_.File("autostart").c_str(), 0755), 0);
  WriteFileBytes(Autostart(), {'x'});
  UseBoard(kTestBoard);
  Start();
  EXPECT_TRUE(Dialog().RunBox()->isChecked());
  EXPECT_NE(ReadFileText(Autostart()).find("Path=" + install_.path() + "\n"), std::string::npos);
  EXPECT_EQ(RunValue(), InstallDir + "\\" + ProgramFileName());
}

// A user without root: the box follows the user's own autostart folder; the
// machine's Run key, root's, is left alone.
TEST_F(GeneralPageTest, UserWithAWritableAutostartFolder) {
  CreateRunKey();
  ASSERT_EQ(::chmod(config_.path().c_str(), 0777), 0);
  UseBoard(kTestBoard);
  Start();
  const EffectiveUser user;
  OpenDialog();
  QCheckBox* run = Dialog().RunBox();
  EXPECT_TRUE(run->isEnabled());
  run->click();
  EXPECT_TRUE(run->isChecked());
  EXPECT_TRUE(FileExists(Autostart()));
  if (::getuid() == 0) {
    EXPECT_EQ(RunValue(), "<no value>");  // root's key, out of the user's reach
  }
  run->click();
  EXPECT_FALSE(run->isChecked());
  EXPECT_FALSE(FileExists(Autostart()));
}

TEST_F(GeneralPageTest, AutostartFolderThatCannotBeWrittenDisablesTheBox) {
  CreateRunKey();
  // Even root cannot make a folder below a file.
  WriteFileBytes(config_.File("autostart"), {'x'});
  UseBoard(kTestBoard);
  Start();
  OpenDialog();
  EXPECT_FALSE(Dialog().RunBox()->isEnabled());
  EXPECT_FALSE(Dialog().RunBox()->isChecked());
  Dialog().CancelButton()->click();

  // A user below root's folder sees the entry root put there, and cannot change it.
  ASSERT_EQ(::unlink(config_.File("autostart").c_str()), 0);
  ASSERT_EQ(::mkdir(config_.File("autostart").c_str(), 0755), 0);
  WriteFileBytes(Autostart(), {'x'});
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const EffectiveUser user;
  OpenDialog();
  EXPECT_FALSE(Dialog().RunBox()->isEnabled());
  EXPECT_TRUE(Dialog().RunBox()->isChecked());
  EXPECT_EQ(RunValue(), "<no value>");
}

TEST_F(GeneralPageTest, NoRunKeyStillLetsTheUserChooseAndFillsTheWholePage) {
  // The key does not exist and is never created; the page still fills and the
  // user's own entry is what the box changes.
  UseBoard(kTestBoard);
  Start();
  Param.SensorInterval = 9;
  OpenDialog();
  EXPECT_TRUE(Dialog().RunBox()->isEnabled());
  EXPECT_FALSE(Dialog().RunBox()->isChecked());
  EXPECT_EQ(Dialog().SensorIntervalEdit()->text(), "9");
  Dialog().RunBox()->click();
  EXPECT_TRUE(FileExists(Autostart()));
  EXPECT_EQ(RunValue(), "<no key>");
}

}  // namespace
