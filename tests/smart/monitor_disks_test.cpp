// SPDX-License-Identifier: Apache-2.0
// Disks in the main window: the SMART step of the start-up, the disk rows and
// their alarms, the disk timer's rule and refresh, and the release at exit.
#include <QTimer>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

#include "corvane/mainform.h"
#include "corvane/valuelabel.h"
#include "look/cp1252.h"
#include "settings/defaults.h"
#include "settings/param.h"
#include "settings/switches.h"
#include "smart/smart_access.h"
#include "tests/corvane/monitor_fixture.h"

namespace {

QString Celsius(const char* bytes) {
  return FromWin1252(bytes);
}

class MonitorDisksTest : public MonitorTest {
 protected:
  void UseBoardWithDisks(const std::string& os, const std::string& disks) {
    nlohmann::json board = nlohmann::json::parse(kTestBoard);
    board["os"] = os;
    board["disks"] = nlohmann::json::parse(disks);
    UseBoard(board.dump());
  }
  void StoreSettings() {
    const ParamBytes bytes = SerializeParam(Param);
    WriteFileBytes(SettingsFile(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
};

TEST_F(MonitorDisksTest, DiskRowsShowTheScanAndTheDiskTimerRenewsThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may open the emulated disks";
  UseBoardWithDisks("nt",
                    R"([{"drive": 0, "temperature": [41, 42]}, {"drive": 2, "temperature": [65, 66]}])");
  DebugMode = true;
  Start();
  TMainForm& m = *windows_.main;

  EXPECT_TRUE(m.ValueLabelOf(kSlotHd0)->isVisibleTo(&m));
  EXPECT_TRUE(m.ValueLabelOf(kSlotHd0 + 1)->isVisibleTo(&m));
  EXPECT_FALSE(m.ValueLabelOf(kSlotHd0 + 2)->isVisibleTo(&m));
  EXPECT_EQ(m.ValueLabelOf(kSlotHd0)->text(), Celsius("41 \xB0"
                                                      "C / 106 \xB0"
                                                      "F"));
  EXPECT_EQ(m.ValueLabelOf(kSlotHd0 + 1)->text(), Celsius("65 \xB0"
                                                          "C / 149 \xB0"
                                                          "F"));
  // Over the disk limit of 60 °C: red, bold, latched.
  EXPECT_TRUE(m.ValueLabelOf(kSlotHd0 + 1)->bold());
  EXPECT_FALSE(m.ValueLabelOf(kSlotHd0)->bold());
  EXPECT_EQ(Param.Slots[kSlotHd0 + 1].AlarmActive, 0) << "start-up clears the latches after the first pass";
  EXPECT_TRUE(m.Timer(3)->isActive());
  EXPECT_EQ(m.Timer(3)->interval(), 120 * 1000);

  m.Timer3Timer();
  EXPECT_EQ(m.ValueLabelOf(kSlotHd0)->text(), Celsius("42 \xB0"
                                                      "C / 108 \xB0"
                                                      "F"));
  EXPECT_EQ(m.ValueLabelOf(kSlotHd0 + 1)->text(), Celsius("66 \xB0"
                                                          "C / 151 \xB0"
                                                          "F"));
  EXPECT_EQ(Param.Slots[kSlotHd0 + 1].AlarmActive, 1);
  EXPECT_EQ(Param.Slots[kSlotHd0 + 1].AlarmValue, 66.0f);

  EXPECT_TRUE(DriveHandleOpen(2));
  Exit();
  EXPECT_FALSE(DriveHandleOpen(0));
  EXPECT_FALSE(DriveHandleOpen(2));

  // The SMART step comes before the port access and the chip search.
  std::istringstream log(ReadFileText(install_.File("debug.txt")));
  std::vector<std::string> smart;
  bool smartBeforePorts = true;
  bool sawPorts = false;
  for (std::string line; std::getline(log, line);) {
    for (const char* text : {"Start SMART init", "Direct access allowed", "SMART init successful"}) {
      if (line.find(text) == std::string::npos) continue;
      smart.push_back(text);
      if (sawPorts) smartBeforePorts = false;
    }
    if (line.find("giveio") != std::string::npos || line.find("Port") != std::string::npos) sawPorts = true;
  }
  EXPECT_EQ(smart,
            (std::vector<std::string>{"Start SMART init", "Direct access allowed", "SMART init successful"}));
  EXPECT_TRUE(smartBeforePorts);
}

TEST_F(MonitorDisksTest, TheDiskTimerRunsWhenAShownDiskRowHasADisk) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may open the emulated disks";
  struct Case {
    const char* disks;
    bool hd0Shown;
    bool hd1Shown;
    bool timer;
  };
  const Case cases[] = {
      {"[]", true, true, false},
      {R"([{"drive": 0}])", true, false, true},
      {R"([{"drive": 0}])", false, true, false},
      {R"([{"drive": 0}, {"drive": 5}])", false, true, true},
      {R"([{"drive": 0}, {"drive": 5}])", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.disks) + (c.hd0Shown ? " HD0" : "") + (c.hd1Shown ? " HD1" : ""));
    UseBoardWithDisks("nt", c.disks);
    Param = {};
    SetDefaults();
    Param.Slots[kSlotHd0].Shown = c.hd0Shown ? 1 : 0;
    Param.Slots[kSlotHd0 + 1].Shown = c.hd1Shown ? 1 : 0;
    StoreSettings();
    Start();
    EXPECT_EQ(windows_.main->Timer(3)->isActive(), c.timer);
    windows_ = {};
  }
}

TEST_F(MonitorDisksTest, TestModesTwoDisksDoNotDriftByTheirCorrection) {
  UseBoard(kTestBoard);
  Param = {};
  SetDefaults();
  Param.Slots[kSlotHd0].Correction = 2.0f;
  StoreSettings();
  TestMode = true;
  Start();
  TMainForm& m = *windows_.main;
  EXPECT_EQ(DiskList.DiskCount, 2);
  EXPECT_TRUE(m.Timer(3)->isActive());
  for (int tick = 0; tick < 3; ++tick) {
    m.Timer3Timer();  // nothing was scanned, so nothing is read and nothing moves
    EXPECT_EQ(DiskList.DiskTemp[0], 0);
  }
  EXPECT_EQ(m.ValueLabelOf(kSlotHd0)->text(), Celsius("0 \xB0"
                                                      "C / 32 \xB0"
                                                      "F"));
}

TEST_F(MonitorDisksTest, ACopyErrorOnThe9xFamilyLeavesTheRestOfTheStartUp) {
  UseBoardWithDisks("9x", R"([{"drive": 0, "temperature": 40}])");
  Start();
  TMainForm& m = *windows_.main;
  ASSERT_EQ(messageBoxes_.size(), 1u);
  EXPECT_EQ(messageBoxes_[0].rfind("Corvane: Copy Error!\n\rSource : ", 0), 0u) << messageBoxes_[0];
  EXPECT_FALSE(m.ValueLabelOf(kSlotHd0)->isVisibleTo(&m));
  EXPECT_FALSE(m.Timer(3)->isActive());
  EXPECT_TRUE(m.ValueLabelOf(kSlotCpu)->isVisibleTo(&m)) << "the chips are still found";

  // With the driver shipped, the next start finds the disk through it.
  windows_ = {};
  std::filesystem::create_directories(install_.path() + "/drv");
  WriteFileBytes(install_.File("drv/smartvsd.vxd"), {1});
  messageBoxes_.clear();
  Start();
  EXPECT_TRUE(messageBoxes_.empty());
  EXPECT_TRUE(windows_.main->ValueLabelOf(kSlotHd0)->isVisibleTo(windows_.main.get()));
  EXPECT_EQ(windows_.main->ValueLabelOf(kSlotHd0)->text(), Celsius("40 \xB0"
                                                                   "C / 104 \xB0"
                                                                   "F"));
}

}  // namespace
