// SPDX-License-Identifier: Apache-2.0
// The options dialog on emulated boards: the tree, the choice of page, OK,
// Cancel and "Reset to default", and the sensor page.

#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <cerrno>
#include <csignal>

#include "corvane/mainform.h"
#include "options/f2p.h"
#include "options/widgets.h"
#include "settings/chiplist.h"
#include "settings/param.h"
#include "settings/settingsfile.h"
#include "settings/switches.h"
#include "smart/disklist.h"
#include "tests/options/options_fixture.h"

namespace {

const char* const kNoChipBoard = R"({
  "os": "nt",
  "chipset": {"host_vendor": "0x8086", "host_device": "0x2570", "lpc_device": "0x24D0",
              "smbus": {"device": "0x24D3", "io_base": "0x0400"}}
})";

QString Deg(const char* utf8) {
  return QString::fromUtf8(utf8);
}

class OptionsDialogTest : public OptionsTest {};

TEST_F(OptionsDialogTest, TreeOnAMachineWithoutChips) {
  for (const int disks : {0, 2}) {
    SCOPED_TRACE(disks);
    UseBoardWithDisks(kNoChipBoard, disks);
    Start();
    QStringList roots;
    for (int i = 0; i < Dialog().Tree()->topLevelItemCount(); ++i)
      roots << Dialog().Tree()->topLevelItem(i)->text(0);
    EXPECT_EQ(roots, QStringList({"General", "Temperatures", "Voltages", "Fans"}));
    QStringList hd;
    for (int k = 0; k < disks; ++k) hd << QString("HD%1").arg(k);
    EXPECT_EQ(Children(TreeRoot::kTemperatures), hd);
    EXPECT_TRUE(Children(TreeRoot::kVoltages).isEmpty());
    EXPECT_TRUE(Children(TreeRoot::kFans).isEmpty());

    OpenDialog();
    EXPECT_TRUE(Dialog().GeneralPage()->isVisible());
    for (const auto& [root, empty] :
         {std::pair{"Voltages", true}, {"Fans", true}, {"Temperatures", disks == 0}}) {
      Click(root);
      EXPECT_TRUE(Dialog().GroupPage()->isVisible());
      EXPECT_FALSE(Dialog().GeneralPage()->isVisible());
      EXPECT_EQ(Dialog().GroupPage()->title(), root);
      EXPECT_EQ(Dialog().GroupLabel()->text(), empty ? "Sensors not found" : "") << root;
    }
    Click("General");
    EXPECT_TRUE(Dialog().GeneralPage()->isVisible());
    EXPECT_FALSE(Dialog().GroupPage()->isVisible());
    windows_ = {};
  }
}

TEST_F(OptionsDialogTest, SixDisksFollowTheBoundBoardTemperatures) {
  UseBoardWithDisks(kTestBoard, 6);
  Start();
  EXPECT_EQ(Children(TreeRoot::kTemperatures),
            QStringList({"Cpu", "Sys", "Aux", "HD0", "HD1", "HD2", "HD3", "HD4", "HD5"}));
  EXPECT_EQ(Children(TreeRoot::kVoltages).size(), 9);
  EXPECT_EQ(Children(TreeRoot::kFans), QStringList({"CpuFan", "SysFan", "AuxFan"}));
  EXPECT_EQ(Dialog().Counts().temps, 3 + 6);
}

TEST_F(OptionsDialogTest, OnlyAMouseClickChangesThePage) {
  UseBoard(kTestBoard);
  Start();
  OpenDialog();
  Dialog().Tree()->setCurrentItem(Dialog().FindNode("Sys"));
  EXPECT_TRUE(Dialog().GeneralPage()->isVisible());
  EXPECT_FALSE(Dialog().SensorPage()->isVisible());
  Click("Sys");
  EXPECT_TRUE(Dialog().SensorPage()->isVisible());
  EXPECT_FALSE(Dialog().GeneralPage()->isVisible());
  EXPECT_EQ(Dialog().SensorPage()->title(), "Temperatures (Sys)");
  EXPECT_EQ(Dialog().SensorGroup()->title(), "Sensor (W83627HF Sensor 1)");
  EXPECT_EQ(Dialog().SensorBox()->currentText(), Deg("Sensor 1 (40 °C / 104 °F)"));
}

TEST_F(OptionsDialogTest, CancelThenReopenShowsParam) {
  UseBoard(kTestBoard);
  Start();
  const ParamRecord before = Param;
  OpenDialog();
  Click("Cpu");
  Dialog().SpinButton1UpClick();
  Dialog().SpinButton1UpClick();
  Dialog().AlarmBox()->click();
  EXPECT_EQ(Dialog().MinEdit()->text(), Deg("-8 °C / 18 °F"));
  Dialog().CancelButton()->click();
  EXPECT_FALSE(Dialog().isVisible());
  EXPECT_TRUE(Param == before);

  OpenDialog();
  EXPECT_TRUE(Dialog().GeneralPage()->isVisible());
  Click("Cpu");
  EXPECT_EQ(Dialog().MinEdit()->text(), Deg("-10 °C / 14 °F"));
  EXPECT_TRUE(Dialog().AlarmBox()->isChecked());
}

TEST_F(OptionsDialogTest, OpeningAgainDropsPendingEdits) {
  UseBoard(kTestBoard);
  Start();
  OpenDialog();
  Dialog().SpinButton5UpClick();
  Click("SysFan");
  Dialog().SpinButton2UpClick();
  ASSERT_FALSE(TempParam == Param);
  OpenDialog();
  EXPECT_TRUE(TempParam == Param);
  EXPECT_TRUE(Dialog().GeneralPage()->isVisible());
  EXPECT_FALSE(Dialog().SensorPage()->isVisible());
  EXPECT_EQ(Dialog().SensorIntervalEdit()->text(), "5");
}

TEST_F(OptionsDialogTest, OkAppliesEachWindowMode) {
  struct Case {
    int mode;
    WindowHandle parent;
    bool onTop;
    bool onBottom;
  };
  for (const Case& c : {Case{0, kProgmanWindow, false, true}, Case{1, kNoWindow, true, false},
                        Case{2, kNoWindow, false, false}}) {
    SCOPED_TRACE(c.mode);
    UseBoard(kTestBoard);
    Start();
    TMainForm& m = *windows_.main;
    m.N11Click();
    OpenDialog();
    Dialog().ModeButton(c.mode)->click();
    Dialog().SpinButton5UpClick();
    Dialog().OkButton()->click();
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(Param.WindowMode, c.mode);
    EXPECT_EQ(StoredSettings().WindowMode, c.mode);
    EXPECT_EQ(GetParentWindow(m), c.parent);
    EXPECT_EQ(m.windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTop);
    EXPECT_EQ(m.windowFlags().testFlag(Qt::WindowStaysOnBottomHint), c.onBottom);
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(m.Timer(2)->interval(), 6000);
    EXPECT_EQ(m.Timer(3)->interval(), 120000);
    windows_ = {};
    std::remove(SettingsFile().c_str());
  }
}

TEST_F(OptionsDialogTest, OkWithoutTheDesktopWindowShowsTheErrorCode) {
  UseBoard(kTestBoard);
  Start();
  TOptionsForm::SetProgmanFinder([] { return kNoWindow; });
  OpenDialog();
  Dialog().ModeButton(0)->click();
  Dialog().OkButton()->click();
  EXPECT_EQ(messageBoxes_, std::vector<std::string>({"Corvane: 1400"}));
  // The remaining steps still ran.
  EXPECT_FALSE(Dialog().isVisible());
  EXPECT_EQ(GetParentWindow(*windows_.main), kNoWindow);
  EXPECT_EQ(StoredSettings().WindowMode, 0);
}

// OK on a disk that takes no more bytes (a file size limit stands in for a
// full disk): the new interval holds for the run, a message box says that it
// was not saved (stderr too, see the settings file's tests), and the file
// keeps what it held.
TEST_F(OptionsDialogTest, OkThatCannotSaveSaysSoAndKeepsTheOldFile) {
  UseBoard(kTestBoard);
  Start();
  OpenDialog();
  Dialog().OkButton()->click();
  const std::vector<std::uint8_t> before = ReadFileBytes(SettingsFile());
  messageBoxes_.clear();
  OpenDialog();
  for (int i = 0; i < 5; ++i) Dialog().SpinButton5UpClick();
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = old;
  tiny.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  Dialog().OkButton()->click();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(Param.SensorInterval, 10);
  EXPECT_EQ(windows_.main->Timer(2)->interval(), 10000);
  EXPECT_EQ(ReadFileBytes(SettingsFile()), before);
  EXPECT_EQ(messageBoxes_, std::vector<std::string>({"Corvane: " + SaveFailureText(EFBIG)}));
  EXPECT_FALSE(Dialog().isVisible());
}

TEST_F(OptionsDialogTest, ResetThenCancelLeavesTheSettingsFile) {
  UseBoard(kTestBoard);
  Start();
  OpenDialog();
  for (int i = 0; i < 25; ++i) Dialog().SpinButton5UpClick();
  Dialog().AlphaSlider()->setValue(40);
  Dialog().OkButton()->click();
  const std::vector<std::uint8_t> saved = ReadFileBytes(SettingsFile());
  ASSERT_EQ(Param.SensorInterval, 30);

  OpenDialog();
  Dialog().ResetButton()->click();
  EXPECT_FALSE(Dialog().isVisible());
  EXPECT_EQ(Param.SensorInterval, 5);
  EXPECT_EQ(Param.Alpha, 0);
  EXPECT_DOUBLE_EQ(windows_.main->windowOpacity(), 1.0);
  // Reset leaves the working copy and the window position alone.
  EXPECT_EQ(TempParam.SensorInterval, 30);
  OpenDialog();
  EXPECT_EQ(Dialog().SensorIntervalEdit()->text(), "5");
  Dialog().CancelButton()->click();
  EXPECT_EQ(ReadFileBytes(SettingsFile()), saved);
  EXPECT_EQ(Param.SensorInterval, 5);
}

TEST_F(OptionsDialogTest, HardDiskPageListsTheBoundDisksModel) {
  UseBoardWithDisks(kTestBoard, 3);
  Start();
  ASSERT_EQ(DiskList.DiskCount, 3);
  OpenDialog();
  Click("HD2");
  EXPECT_EQ(Dialog().SensorPage()->title(), "Temperatures (HD2)");
  EXPECT_EQ(Dialog().SensorBox()->count(), 1);
  EXPECT_EQ(Dialog().SensorBox()->currentText(), "MODEL 2");
  EXPECT_FALSE(Dialog().SensorBox()->isEnabled());
  EXPECT_EQ(Dialog().SensorBox()->palette().color(QPalette::Base), QColor(0xCB, 0xCB, 0xCB));
  // A binding from settings.dat that names another disk shows that disk; one
  // beyond the list shows nothing rather than reading past it.
  TempParam.Slots[kSlotHd0 + 2].Chip = 0;
  Click("HD1");
  Click("HD2");
  EXPECT_EQ(Dialog().SensorBox()->currentText(), "MODEL 0");
  TempParam.Slots[kSlotHd0 + 2].Chip = 200;
  Click("HD1");
  Click("HD2");
  EXPECT_EQ(Dialog().SensorBox()->currentText(), "");
}

TEST_F(OptionsDialogTest, LimitStepsOnFanAndTemperaturePages) {
  UseBoard(kTestBoard);
  Start();
  OpenDialog();
  TempParam.Slots[kSlotCpuFan].AlarmMin = 50;
  Click("CpuFan");
  EXPECT_EQ(Dialog().MinEdit()->text(), "50 RPM");
  EXPECT_FALSE(Dialog().CorrectionGroup()->isVisible());
  Dialog().SpinButton1DownClick();
  EXPECT_EQ(Dialog().MinEdit()->text(), "0 RPM");
  EXPECT_EQ(TempParam.Slots[kSlotCpuFan].AlarmMin, 0);
  Dialog().SpinButton2UpClick();
  EXPECT_EQ(Dialog().MaxEdit()->text(), "10100 RPM");

  Click("Aux");
  EXPECT_EQ(Dialog().MinEdit()->text(), Deg("-10 °C / 14 °F"));
  Dialog().SpinButton1DownClick();
  EXPECT_EQ(Dialog().MinEdit()->text(), Deg("-11 °C / 13 °F"));
  EXPECT_EQ(TempParam.Slots[kSlotAux].AlarmMin, -11);
  Dialog().SpinButton3DownClick();
  EXPECT_EQ(Dialog().CorrectionEdit()->text(), Deg("-1°C"));
}

TEST_F(OptionsDialogTest, VoltageCorrectionStepsAfterAHardDiskPage) {
  UseBoardWithDisks(kTestBoard, 1);
  Start();
  OpenDialog();
  Click("HD0");
  EXPECT_EQ(Dialog().CurrentKind(), PageKind::kDisk);
  EXPECT_EQ(Dialog().SensorGroup()->title(), "Hard Disk");
  EXPECT_FALSE(Dialog().ChipBox()->isEnabled());
  EXPECT_FALSE(Dialog().SensorBox()->isEnabled());
  EXPECT_EQ(Dialog().ChipBox()->currentText(), "Hard Disk");
  Dialog().SpinButton3UpClick();
  EXPECT_EQ(Dialog().CorrectionEdit()->text(), Deg("+1°C"));

  Click("VCoreA");
  EXPECT_TRUE(Dialog().ChipBox()->isEnabled());
  EXPECT_EQ(Dialog().CorrectionEdit()->text(), "+0.0V");
  for (int i = 0; i < 3; ++i) Dialog().SpinButton3UpClick();
  EXPECT_EQ(Dialog().CorrectionEdit()->text(), "+0.3V");
  Click("+3.3V");
  Dialog().SpinButton3DownClick();
  EXPECT_EQ(Dialog().CorrectionEdit()->text(), "-0.1V");
  EXPECT_EQ(Dialog().MinEdit()->text(), "3V");
}

TEST_F(OptionsDialogTest, NominalFollowsTheSourceOnlyAtTheNextClick) {
  FanControlMode = true;
  UseBoard(kTestBoard);
  Start();
  OpenDialog();
  TempParam.FanControl[0].Nominal = 60;
  TempParam.FanControl[0].Source = kSourceCpu;
  Click("CpuFan");
  EXPECT_EQ(Dialog().NominalEdit()->text(), Deg("60 °C / 140 °F"));
  Dialog().SpinButton6UpClick();
  EXPECT_EQ(TempParam.FanControl[0].Nominal, 60);
  Dialog().SourceBox()->setCurrentIndex(2);
  Dialog().ComboBox3Change(2);
  EXPECT_EQ(TempParam.FanControl[0].Source, kSourceAux);
  EXPECT_EQ(Dialog().NominalEdit()->text(), Deg("60 °C / 140 °F"));
  Dialog().SpinButton6UpClick();
  EXPECT_EQ(Dialog().NominalEdit()->text(), Deg("45 °C / 113 °F"));
  TempParam.FanControl[0].Nominal = 10;
  Dialog().SpinButton6DownClick();
  EXPECT_EQ(TempParam.FanControl[0].Nominal, 10);
}

TEST_F(OptionsDialogTest, TwoChipsWhereOnlyTheSecondHasVoltagesBindsIndexOne) {
  UseBoard(kTestBoard);
  Start();
  // The detected chip becomes the second entry; a temperature-only chip comes first.
  ChipList.Chips[1] = ChipList.Chips[0];
  ChipList.Chips[1].Name = "Second";
  ChipList.Chips[0] = ChipEntry{};
  ChipList.Chips[0].Name = "LM75";
  ChipList.Chips[0].TempCount = 1;
  ChipList.Count = 2;
  OpenDialog();
  Click("+12V");
  EXPECT_EQ(Dialog().ChipBox()->count(), 1);
  EXPECT_EQ(Dialog().ChipBox()->itemText(0), "Second");
  EXPECT_EQ(Dialog().ChipBox()->currentIndex(), -1);
  EXPECT_EQ(Dialog().SensorBox()->count(), 0);
  Dialog().ChipBox()->setCurrentIndex(0);
  Dialog().ComboBox1Change(0);
  EXPECT_EQ(TempParam.Slots[kSlot12V].Chip, 1);
  EXPECT_EQ(Dialog().SensorGroup()->title(), "Sensor (Second Sensor 5)");
  EXPECT_EQ(Dialog().SensorBox()->count(), 9);
  EXPECT_EQ(Dialog().SensorBox()->currentText(), "Sensor 5 (12.20)");
  Dialog().ComboBox2Change(1);
  EXPECT_EQ(TempParam.Slots[kSlot12V].Sensor, 2);
  EXPECT_EQ(Dialog().SensorGroup()->title(), "Sensor (Second Sensor 2)");
}

TEST_F(OptionsDialogTest, FanSpeedControlGroupOnlyWithFancontrol) {
  for (const bool mode : {false, true}) {
    SCOPED_TRACE(mode);
    FanControlMode = mode;
    UseBoard(kTestBoard);
    Start();
    OpenDialog();
    Click("SysFan");
    EXPECT_EQ(Dialog().FanControlGroup()->isVisible(), mode);
    Dialog().ComboBox1Change(0);
    EXPECT_EQ(Dialog().FanControlGroup()->isVisible(), mode);
    if (mode) {
      QStringList regs;
      for (int i = 0; i < Dialog().PwmBox()->count(); ++i) regs << Dialog().PwmBox()->itemText(i);
      EXPECT_EQ(regs, QStringList({"Reg 1", "Reg 2"}));
      EXPECT_EQ(Dialog().PwmBox()->currentIndex(), TempParam.FanControl[1].PwmOutput);
      // A typed text that names no register stores none.
      Dialog().PwmBox()->setEditText("Reg 9");
      Dialog().ComboBox5Change();
      EXPECT_EQ(TempParam.FanControl[1].PwmOutput, kNotBound);
      Dialog().PwmBox()->setEditText("Reg 2");
      Dialog().ComboBox5Change();
      EXPECT_EQ(TempParam.FanControl[1].PwmOutput, 1);
    }
    windows_ = {};
  }
}

TEST_F(OptionsDialogTest, DoNotShowAgainSurvivesCancelAndARestart) {
  FanControlMode = true;
  UseBoard(kTestBoard);
  Start();
  ASSERT_EQ(Param.ShowFanWarning, 1);
  int warnings = 0;
  const auto answer = [this, &warnings](bool dontShow) {
    TMainForm* m = windows_.main.get();
    WhenModal([m, &warnings, dontShow](QWidget* modal) {
      auto* warning = qobject_cast<Tf2*>(modal);
      ASSERT_NE(warning, nullptr);
      ++warnings;
      EXPECT_TRUE(HasTaskbarEntry(*m));
      EXPECT_EQ(warning->Text()->toPlainText(),
                "   Attention!  This option for advanced users only!\n"
                "You can damage a computer at not correct settings.");
      // Both lines whole, the final full stop too.
      const QPlainTextEdit& memo = *warning->Text();
      for (const QString& line : memo.toPlainText().split('\n')) {
        EXPECT_LE(memo.fontMetrics().horizontalAdvance(line), memo.viewport()->width()) << line.toStdString();
      }
      EXPECT_LE(memo.geometry().right(), memo.parentWidget()->width());
      warning->DontShowBox()->setChecked(dontShow);
      warning->OkButton()->click();
    });
  };
  OpenDialog();
  Click("CpuFan");
  ASSERT_TRUE(Dialog().FanControlGroup()->isVisible());
  answer(false);
  Dialog().FanControlBox()->click();
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(TempParam.FanControl[0].Enabled, 1);
  EXPECT_EQ(Param.ShowFanWarning, 1);
  Dialog().FanControlBox()->click();  // unchecking warns nobody
  answer(true);
  Dialog().FanControlBox()->click();
  EXPECT_EQ(warnings, 2);
  EXPECT_EQ(Param.ShowFanWarning, 0);
  EXPECT_EQ(StoredSettings().ShowFanWarning, 0);
  Dialog().CancelButton()->click();
  EXPECT_EQ(Param.FanControl[0].Enabled, 0);

  // Neither a later check nor one after a restart warns again.
  OpenDialog();
  Click("CpuFan");
  Dialog().FanControlBox()->click();
  Dialog().OkButton()->click();
  EXPECT_EQ(Param.FanControl[0].Enabled, 1);
  EXPECT_EQ(Param.ShowFanWarning, 0);
  windows_ = {};
  Param = {};
  Start();
  EXPECT_EQ(Param.ShowFanWarning, 0);
  OpenDialog();
  Click("SysFan");
  Dialog().FanControlBox()->click();
  EXPECT_EQ(warnings, 2);
  EXPECT_EQ(TempParam.FanControl[1].Enabled, 1);
}

TEST_F(OptionsDialogTest, CloseBoxOnlyHides) {
  UseBoard(kTestBoard);
  Start();
  OpenDialog();
  Dialog().AlphaSlider()->setValue(50);
  Dialog().close();
  EXPECT_FALSE(Dialog().isVisible());
  EXPECT_NE(OptionsForm, nullptr);
  // The previewed opacity stays.
  EXPECT_NEAR(windows_.main->windowOpacity(), 127 / 255.0, 1e-3);
  EXPECT_EQ(Param.Alpha, 0);
}

}  // namespace
