// SPDX-License-Identifier: Apache-2.0
// The options dialog's logic without the toolkit: tree, sensor page
// arithmetic and texts, General page bounds, the Run value and the autostart entry.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "options/autostart.h"
#include "options/general_page_logic.h"
#include "options/options_tree.h"
#include "options/run_key.h"
#include "options/sensor_page_logic.h"
#include "platform/registry.h"
#include "settings/chiplist.h"
#include "settings/defaults.h"
#include "settings/installdir.h"
#include "settings/param.h"
#include "tests/support/temp_root.h"

namespace {

constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

ChipEntry Chip(const char* name, std::uint8_t temps, std::uint8_t volts, std::uint8_t fans,
               std::uint8_t pwms) {
  ChipEntry e;
  e.Name = name;
  e.TempCount = temps;
  e.VoltCount = volts;
  e.FanCount = fans;
  e.PwmCount = pwms;
  return e;
}

class OptionsLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ChipList = {};
    Param = {};
  }
  void TearDown() override { ChipList = {}; }
};

std::vector<std::string> Texts(const std::vector<TreeNode>& nodes) {
  std::vector<std::string> t;
  for (const TreeNode& n : nodes) t.push_back(n.text);
  return t;
}

TEST_F(OptionsLogicTest, TreeChildrenFollowBindingsAndDisks) {
  ParamRecord p;
  for (SensorSlot& s : p.Slots) s.Chip = kNotBound;
  p.Slots[kSlotSys].Chip = 0;
  p.Slots[kSlot12V].Chip = 1;
  p.Slots[kSlotAuxFan2].Chip = 0;
  // Disk slots are not looked at: their nodes follow the number of disks found.
  p.Slots[kSlotHd0].Chip = kNotBound;
  const TreeChildren t = BuildTreeChildren(p, 6);
  EXPECT_EQ(Texts(t.temperatures),
            (std::vector<std::string>{"Sys", "HD0", "HD1", "HD2", "HD3", "HD4", "HD5"}));
  EXPECT_EQ(t.temperatures[0].image, kImageSys);
  EXPECT_EQ(t.temperatures[1].image, kImageDisk);
  EXPECT_EQ(Texts(t.voltages), (std::vector<std::string>{"+12V"}));
  EXPECT_EQ(Texts(t.fans), (std::vector<std::string>{"AuxFan2"}));

  // No chip bound and no disk; a disk count beyond eight gives eight nodes.
  for (SensorSlot& s : p.Slots) s.Chip = kNotBound;
  EXPECT_TRUE(BuildTreeChildren(p, 0).temperatures.empty());
  EXPECT_EQ(BuildTreeChildren(p, 200).temperatures.size(), 8u);
}

TEST_F(OptionsLogicTest, KindCountsAndGroupLabel) {
  ChipList.Count = 2;
  ChipList.Chips[0] = Chip("LM75", 1, 0, 0, 0);
  ChipList.Chips[1] = Chip("W83627HF", 3, 9, 3, 2);
  // An entry beyond Count is not listed.
  ChipList.Chips[2] = Chip("Ghost", 4, 10, 8, 0);
  KindCounts c = ComputeKindCounts(2);
  EXPECT_EQ(c.temps, 6);
  EXPECT_EQ(c.volts, 9);
  EXPECT_EQ(c.fans, 3);

  ChipList = {};
  c = ComputeKindCounts(0);
  EXPECT_EQ(GroupPageLabel(TreeRoot::kTemperatures, c), "Sensors not found");
  EXPECT_EQ(GroupPageLabel(TreeRoot::kVoltages, c), "Sensors not found");
  c = ComputeKindCounts(1);
  EXPECT_EQ(GroupPageLabel(TreeRoot::kTemperatures, c), "");
  EXPECT_EQ(GroupPageLabel(TreeRoot::kFans, c), "Sensors not found");
  // A damaged count never reads past the list.
  ChipList.Count = 200;
  EXPECT_EQ(ValidChipCount(), kMaxChips);
}

TEST_F(OptionsLogicTest, NodeTextsNameSlotsAndKinds) {
  struct Case {
    TreeRoot root;
    const char* text;
    std::size_t slot;
    PageKind kind;
  };
  const Case cases[] = {
      {TreeRoot::kTemperatures, "Cpu", kSlotCpu, PageKind::kTemp},
      {TreeRoot::kTemperatures, "Aux", kSlotAux, PageKind::kTemp},
      {TreeRoot::kTemperatures, "HD0", kSlotHd0, PageKind::kDisk},
      {TreeRoot::kTemperatures, "HD7", kSlotHd0 + 7, PageKind::kDisk},
      {TreeRoot::kVoltages, "VCoreA", kSlotVCoreA, PageKind::kVolt},
      {TreeRoot::kVoltages, "+VBAT", kSlotVBat, PageKind::kVolt},
      {TreeRoot::kFans, "CpuFan", kSlotCpuFan, PageKind::kFan},
      {TreeRoot::kFans, "AuxFan2", kSlotAuxFan2, PageKind::kFan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SlotOfNodeText(c.text), c.slot);
    EXPECT_EQ(PageKindOfNode(c.root, c.text), c.kind);
  }
  EXPECT_EQ(FanRecordOfSlot(kSlotCpuFan), 0u);
  EXPECT_EQ(FanRecordOfSlot(kSlotAuxFan2), 5u);
  EXPECT_FALSE(FanRecordOfSlot(kSlotVBat));
  EXPECT_FALSE(SlotOfNodeText("HD8"));
}

TEST_F(OptionsLogicTest, LimitSteps) {
  struct Case {
    PageKind kind;
    std::int32_t from;
    std::int32_t up;
    std::int32_t down;
  };
  const Case cases[] = {
      {PageKind::kFan, 50, 150, 0},  // down below 0 becomes 0, not -50
      {PageKind::kFan, 1000, 1100, 900},
      {PageKind::kFan, 0, 100, 0},
      {PageKind::kTemp, -10, -9, -11},  // no lower bound off fan pages
      {PageKind::kDisk, 60, 61, 59},
      {PageKind::kVolt, -12, -11, -13},
      {PageKind::kTemp, kIntMax, kIntMax, kIntMax - 1},  // the ends of the range do not wrap
      {PageKind::kTemp, kIntMin, kIntMin + 1, kIntMin},
      {PageKind::kFan, kIntMax - 50, kIntMax, kIntMax - 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(LimitUp(c.kind, c.from), c.up);
    EXPECT_EQ(LimitDown(c.kind, c.from), c.down);
  }
}

TEST_F(OptionsLogicTest, CorrectionStepsAndTexts) {
  float v = 0;
  for (int i = 0; i < 3; ++i) v = CorrectionUp(PageKind::kVolt, v);
  EXPECT_EQ(CorrectionText(PageKind::kVolt, v, '.'), "+0.3V");
  // Each step is added in extended precision and stored as a float.
  EXPECT_EQ(v, static_cast<float>(static_cast<long double>(static_cast<float>(
                                      static_cast<long double>(static_cast<float>(0.1L)) + 0.1L)) +
                                  0.1L));
  EXPECT_EQ(CorrectionText(PageKind::kVolt, CorrectionDown(PageKind::kVolt, 0), ','), "-0,1V");
  float ten = 0;
  for (int i = 0; i < 10; ++i) ten = CorrectionUp(PageKind::kVolt, ten);
  EXPECT_NEAR(ten, 1.0f, 1e-6f);
  EXPECT_EQ(CorrectionText(PageKind::kVolt, ten, '.'), "+1.0V");

  EXPECT_EQ(CorrectionUp(PageKind::kTemp, 0), 1.0f);
  EXPECT_EQ(CorrectionDown(PageKind::kDisk, 0), -1.0f);
  struct Text {
    PageKind kind;
    float value;
    const char* text;
  };
  const Text texts[] = {
      {PageKind::kTemp, 0,
       "+0\xB0"
       "C"},
      {PageKind::kTemp, -1,
       "-1\xB0"
       "C"},
      {PageKind::kTemp, -2,
       "-2\xB0"
       "C"},
      {PageKind::kDisk, 1.2f,
       "+2\xB0"
       "C"},  // whole degrees round up
      {PageKind::kVolt, 12.34f, "+12.3V"},
      {PageKind::kVolt, 123.4f, "+123.0V"},  // three significant digits at most
      {PageKind::kTemp, 1e30f,
       "+2147483647\xB0"
       "C"},  // a damaged file's value stays printable
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(CorrectionText(t.kind, t.value, '.'), t.text);
  }
}

TEST_F(OptionsLogicTest, NominalClampsBySource) {
  struct Case {
    std::uint8_t source;
    std::int32_t from;
    std::int32_t up;
  };
  const Case cases[] = {
      {kSourceCpu, 59, 60}, {kSourceCpu, 60, 60}, {kSourceSys, 60, 50},
      {kSourceAux, 60, 45}, {kSourceAux, 40, 41}, {99, 70, 71},  // an unknown source is not clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(NominalUp(c.source, c.from), c.up);
  }
  EXPECT_EQ(NominalDown(60), 59);
  EXPECT_EQ(NominalDown(10), 10);
  EXPECT_EQ(NominalDown(kIntMin), 10);
}

TEST_F(OptionsLogicTest, LimitAndSensorTexts) {
  EXPECT_EQ(LimitText(PageKind::kTemp, -11),
            "-11 \xB0"
            "C / 13 \xB0"
            "F");
  EXPECT_EQ(LimitText(PageKind::kVolt, -12), "-12V");
  EXPECT_EQ(LimitText(PageKind::kFan, 0), "0 RPM");
  EXPECT_EQ(SensorEntryText(PageKind::kVolt, 6, static_cast<double>(12.16f), '.'), "Sensor 6 (12.20)");
  EXPECT_EQ(SensorEntryText(PageKind::kFan, 2, 2600, '.'), "Sensor 2 (2600 RPM)");
  EXPECT_EQ(SensorEntryText(PageKind::kTemp, 1, 40, '.'),
            "Sensor 1 (40 \xB0"
            "C / 104 \xB0"
            "F)");
  EXPECT_EQ(SensorPageCaption(PageKind::kDisk, "HD2"), "Temperatures (HD2)");
  EXPECT_EQ(SensorPageCaption(PageKind::kVolt, "+5V"), "Voltages (+5V)");
  EXPECT_EQ(SensorPageCaption(PageKind::kFan, "SysFan"), "Fans (SysFan)");
}

TEST_F(OptionsLogicTest, ChipAndSensorChoices) {
  ChipList.Count = 2;
  ChipList.Chips[0] = Chip("LM75", 1, 0, 0, 0);
  ChipList.Chips[1] = Chip("W83627HF", 3, 2, 2, 2);
  ChipList.Chips[1].Volts = {0, 1.5f, 12.16f};
  ChipList.Chips[1].Fans = {0, 4200, 2600};

  // Only the second chip has voltages: its entry stands for list index 1.
  ChipChoices volts = ChipChoicesFor(PageKind::kVolt, 0);
  EXPECT_EQ(volts.names, (std::vector<std::string>{"W83627HF"}));
  EXPECT_EQ(volts.chips, (std::vector<std::size_t>{1}));
  EXPECT_FALSE(volts.selected);
  volts = ChipChoicesFor(PageKind::kVolt, 1);
  EXPECT_EQ(volts.selected, 0);
  EXPECT_EQ(ChipChoicesFor(PageKind::kTemp, 1).selected, 1);

  SensorChoices s = SensorChoicesFor(PageKind::kVolt, 1, 2, '.');
  EXPECT_EQ(s.entries, (std::vector<std::string>{"Sensor 1 (1.50)", "Sensor 2 (12.20)"}));
  EXPECT_EQ(s.selected, 1);
  // A sensor beyond the chip's count, or a chip that is not listed: no selection.
  EXPECT_FALSE(SensorChoicesFor(PageKind::kVolt, 1, 3, '.').selected);
  EXPECT_FALSE(SensorChoicesFor(PageKind::kVolt, 1, 0, '.').selected);
  EXPECT_TRUE(SensorChoicesFor(PageKind::kTemp, 7, 1, '.').entries.empty());
  EXPECT_TRUE(SensorChoicesFor(PageKind::kTemp, kNotBound, 1, '.').entries.empty());
  EXPECT_EQ(SensorGroupCaption(PageKind::kVolt, 1, 2), "Sensor (W83627HF Sensor 2)");
  EXPECT_EQ(SensorGroupCaption(PageKind::kVolt, 9, 2), "Sensor ( Sensor 2)");
  EXPECT_EQ(SensorGroupCaption(PageKind::kDisk, 1, 2), "Hard Disk");
}

TEST_F(OptionsLogicTest, FanControlGroupRule) {
  ChipList.Count = 2;
  ChipList.Chips[0] = Chip("W83627HF", 3, 9, 3, 2);
  ChipList.Chips[1] = Chip("IT8712F", 3, 9, 3, 0);
  EXPECT_TRUE(FanControlGroupShown(0, 1, true));
  EXPECT_FALSE(FanControlGroupShown(0, 1, false));         // only with "fancontrol"
  EXPECT_FALSE(FanControlGroupShown(0, kNotBound, true));  // the record names no output
  EXPECT_FALSE(FanControlGroupShown(1, 0, true));          // a chip without PWM outputs
  EXPECT_FALSE(FanControlGroupShown(5, 0, true));          // an unlisted chip
  EXPECT_EQ(PwmEntries(0), (std::vector<std::string>{"Reg 1", "Reg 2"}));
  EXPECT_EQ(SourcePosition(kSourceAux), 2);
  EXPECT_FALSE(SourcePosition(15));
}

TEST(GeneralPageLogic, IntervalBounds) {
  struct Case {
    std::int32_t (*step)(std::int32_t);
    std::int32_t from;
    std::int32_t to;
  };
  const Case cases[] = {
      {DiskIntervalDown, 60, 60},       {DiskIntervalUp, 1200, 1200}, {DiskIntervalUp, 120, 121},
      {DiskIntervalDown, 61, 60},       {SensorIntervalDown, 3, 3},   {SensorIntervalUp, 600, 600},
      {SensorIntervalUp, 5, 6},         {SensorIntervalDown, 4, 3},   {DiskIntervalUp, kIntMax, 1200},
      {SensorIntervalDown, kIntMin, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(c.step(c.from), c.to);
  }
}

TEST(GeneralPageLogic, OpacityFromAlpha) {
  const std::pair<std::int32_t, int> cases[] = {{0, 255}, {5, 242}, {20, 204}, {50, 127},
                                                {94, 15}, {100, 0}, {-5, 255}, {kIntMax, 0}};
  for (const auto& [alpha, opacity] : cases) {
    SCOPED_TRACE(alpha);
    EXPECT_EQ(OpacityFromAlpha(alpha), opacity);
  }
}

TEST(Autostart, ExecQuoting) {
  EXPECT_EQ(QuoteExecArgument("/opt/corvane/corvane"), "\"/opt/corvane/corvane\"");
  EXPECT_EQ(QuoteExecArgument("/opt/my apps/corvane"), "\"/opt/my apps/corvane\"");
  // '"', '`', '$' and '\' escaped inside the quotes, then every backslash doubled.
  EXPECT_EQ(QuoteExecArgument("/a\"b`c$d\\e"), "\"/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e\"");
  EXPECT_EQ(QuoteExecArgument("/100%/corvane"), "\"/100%%/corvane\"");
  EXPECT_FALSE(QuoteExecArgument("/bad\npath"));
}

TEST(Autostart, PathValueEscaping) {
  EXPECT_EQ(EscapeStringValue("/opt/corvane"), "/opt/corvane");
  EXPECT_EQ(EscapeStringValue("/opt/my apps"), "/opt/my apps");
  EXPECT_EQ(EscapeStringValue("/a\\b"), "/a\\\\b");
  EXPECT_EQ(EscapeStringValue(" lead"), "\\slead");
  EXPECT_FALSE(EscapeStringValue("/bad\tpath"));
}

// "Start at login" for the user who runs the monitor: the box follows the
// user's autostart entry; the machine's Run value follows it where the
// process may write the Run key (root).
class RunWithWindowsTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    setenv("XDG_CONFIG_HOME", home_.path().c_str(), 1);
    InstallDir = "/opt/corvane apps";
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    TempRootTest::TearDown();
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
  std::string Entry() const { return home_.File("autostart/corvane.desktop"); }
  static bool IsRoot() { return ::geteuid() == 0; }

  TempDir home_;
};

TEST_F(RunWithWindowsTest, RootWritesTheEntryAndTheRunValueAndRemovesBoth) {
  if (!IsRoot()) GTEST_SKIP() << "needs root";
  CreateRunKey();
  EXPECT_TRUE(RunWithWindowsAvailable());  // the folder does not exist yet, but can be made
  EXPECT_FALSE(RunWithWindowsOn());
  EXPECT_TRUE(SetRunWithWindows(true));
  EXPECT_TRUE(RunWithWindowsOn());
  EXPECT_EQ(RunValue(), "/opt/corvane apps\\" + ProgramFileName());
  const std::string text = ReadFileText(Entry());
  EXPECT_NE(text.find("Exec=\"/opt/corvane apps/" + ProgramFileName() + "\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=/opt/corvane apps\n"), std::string::npos) << text;
  EXPECT_NE(text.find("TryExec=/opt/corvane apps/" + ProgramFileName() + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Type=Application\n"), std::string::npos);

  EXPECT_FALSE(SetRunWithWindows(false));
  EXPECT_FALSE(RunWithWindowsOn());
  EXPECT_EQ(RunValue(), "<no value>");
  EXPECT_FALSE(FileExists(Entry()));
}

TEST_F(RunWithWindowsTest, MissingRunKeyIsNeverCreated) {
  EXPECT_TRUE(SetRunWithWindows(true));
  EXPECT_TRUE(FileExists(Entry()));
  EXPECT_EQ(RunValue(), "<no key>");
}

TEST_F(RunWithWindowsTest, UserWithAWritableFolderChangesOnlyTheEntry) {
  CreateRunKey();
  ASSERT_EQ(::chmod(home_.path().c_str(), 0777), 0);
  const int rc = RunAsUnprivileged([] {
    if (!RunWithWindowsAvailable()) return 1;
    if (!SetRunWithWindows(true) || !RunWithWindowsOn()) return 2;
    if (IsRoot() || RunValue() != "<no value>") return 3;  // the machine's key stays root's
    if (SetRunWithWindows(false) || RunWithWindowsOn()) return 4;
    return 0;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_FALSE(FileExists(Entry()));
}

TEST_F(RunWithWindowsTest, FolderThatCannotBeWrittenDisablesTheBox) {
  // Root's rights do not reach past a file where a folder should be.
  WriteFileBytes(home_.File("autostart"), {'x'});
  EXPECT_FALSE(RunWithWindowsAvailable());
  EXPECT_FALSE(SetRunWithWindows(true));

  // A user below a folder of root's: an entry root put there shows, but the
  // user can neither add nor remove it.
  if (!IsRoot()) return;
  ASSERT_EQ(::unlink(home_.File("autostart").c_str()), 0);
  ASSERT_TRUE(SetRunWithWindows(true));
  const int rc = RunAsUnprivileged([] {
    if (RunWithWindowsAvailable()) return 1;
    if (!RunWithWindowsOn()) return 2;
    return SetRunWithWindows(false) ? 0 : 3;  // the entry is still there
  });
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(FileExists(Entry()));
}

TEST_F(RunWithWindowsTest, NoAutostartFolderWithoutHome) {
  unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const std::string saved = home != nullptr ? home : "";
  setenv("HOME", "relative", 1);
  EXPECT_FALSE(RunWithWindowsAvailable());
  EXPECT_FALSE(RunWithWindowsOn());
  EXPECT_FALSE(SetRunWithWindows(true));
  if (home != nullptr) {
    setenv("HOME", saved.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

}  // namespace
