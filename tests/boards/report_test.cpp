// SPDX-License-Identifier: Apache-2.0
// corvane-report as a user runs it: on a board from CORVANE_BOARD, with a
// state folder of its own, its install directory the working folder.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "hardware/detect.h"
#include "hardware/update.h"
#include "report/report_output.h"
#include "settings/param.h"
#include "smart/disklist.h"
#include "tests/boards/board_fixture.h"
#include "tests/support/csv_table.h"
#include "tests/support/lock_holder.h"

namespace {

using nlohmann::json;

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class ReportProgram : public BoardTest {
 protected:
  // A board of boards/, or one at an absolute path.
  RunResult Run(const std::string& board, const std::string& args) {
    const std::string boardPath = board.empty() || board.front() == '/' ? board : BoardPath(board);
    const std::string cmd = "cd '" + work_.path() + "' && CORVANE_ROOT='" + root_.path() +
                            "' CORVANE_BOARD='" + boardPath + "' '" + CORVANE_REPORT_PROGRAM + "' " + args +
                            " >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    RunResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFileText(work_.File("out.txt"));
    r.err = ReadFileText(work_.File("err.txt"));
    return r;
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempDir work_;
};

TEST_F(ReportProgram, TextListsChipsThenShownQuantitiesAsTheWindowDoes) {
  const RunResult r = Run("winbond-lm75-lm90.json", "");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  const std::vector<std::string> head = {
      "Chip 0: W83697HF on ISA 0x295", "Chip 1: LM90 on SMBus 0x4C", "Chip 2: LM75 on SMBus 0x48",
      "Chip 3: LM75 on SMBus 0x49",
      // Cpu is the second LM75, Sys the LM90's local sensor, Aux the first LM75.
      "Cpu: 55 \xC2\xB0"
      "C / 131 \xC2\xB0"
      "F",
      "Sys: 33 \xC2\xB0"
      "C / 92 \xC2\xB0"
      "F",
      "Aux: 28 \xC2\xB0"
      "C / 83 \xC2\xB0"
      "F"};
  ASSERT_GE(lines.size(), head.size() + 2 + 8);
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]);
  EXPECT_EQ(lines[7].rfind("CpuFan: ", 0), 0u) << lines[7];
  EXPECT_NE(lines[7].find(" RPM"), std::string::npos);
  EXPECT_EQ(lines[9], "VCoreA: 1.70 V");
  EXPECT_NE(r.out.find("+12V: 12.00 V\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-5V: -5.00 V\n"), std::string::npos) << r.out;
}

TEST_F(ReportProgram, JsonHoldsChipsAllSlotsAndFanDuties) {
  const RunResult r = Run("w83627ehf.json", "--json");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json doc = json::parse(r.out);
  ASSERT_EQ(doc.at("chips").size(), 1u);
  const json& chip = doc["chips"][0];
  EXPECT_EQ(chip.at("index"), 0);
  EXPECT_EQ(chip.at("name"), "W83627EHF");
  EXPECT_EQ(chip.at("kind"), 0xA1);
  EXPECT_EQ(chip.at("bus"), 1);
  EXPECT_EQ(chip.at("address"), 0);
  EXPECT_EQ(chip.at("counts"), json({{"temps", 3}, {"volts", 5}, {"fans", 5}, {"pwm", 4}}));
  EXPECT_EQ(chip.at("temps"), json({35, 46, 31, 0}));
  EXPECT_EQ(chip.at("volts")[0].get<double>(), 1.2);  // the float's shortest decimal, not 1.2000000476837158
  EXPECT_NEAR(chip.at("volts")[2].get<double>(), 12.0, 0.03);
  EXPECT_NEAR(chip.at("fans")[4].get<double>(), 800, 20);

  const json& slots = doc.at("slots");
  ASSERT_EQ(slots.size(), kSlotCount);
  for (std::size_t i = 0; i < kSlotCount; ++i) EXPECT_EQ(slots[i].at("name"), kSlotNames[i]);
  const json& cpu = slots[kSlotCpu];
  EXPECT_EQ(cpu.at("chip"), 0);
  EXPECT_EQ(cpu.at("sensor"), 2);
  EXPECT_EQ(cpu.at("shown"), true);
  EXPECT_EQ(cpu.at("value"), 46);
  EXPECT_EQ(cpu.at("text"),
            "46 \xC2\xB0"
            "C / 115 \xC2\xB0"
            "F");
  EXPECT_EQ(slots[kSlotVCoreA].at("text"), "1.20 V");
  EXPECT_EQ(slots[kSlotVCoreB].at("chip"), kNotBound);
  EXPECT_TRUE(slots[kSlotVCoreB].at("value").is_null());
  EXPECT_EQ(doc.at("fan_duty"), json({100, 100, 100, 100, 100, 100}));
}

TEST_F(ReportProgram, CyclesShowFanControlActingBetweenThem) {
  // settings.dat of this machine with CPU fan control on (nominal 40 °C).
  ASSERT_NO_FATAL_FAILURE(Load("demo.json"));
  ASSERT_TRUE(DetectChips());
  Param.FanControl[0].Enabled = 1;
  const ParamBytes bytes = SerializeParam(Param);
  WriteFileBytes(work_.File("settings.dat"), {bytes.begin(), bytes.end()});

  const RunResult r = Run("demo.json", "--json --cycles 4 --interval 0");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  // The LM75's temperature steps by two degrees a read; detection read it twice
  // (its probe and its cycle), so the four cycles see 38, 40, 42 and 44.
  const int expectedDuty[] = {31, 50, 70, 90};
  int lastFan = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const json doc = json::parse(lines[i]);
    EXPECT_EQ(doc.at("slots")[kSlotCpu].at("value"), 38 + 2 * static_cast<int>(i));
    EXPECT_EQ(doc.at("fan_duty")[0], expectedDuty[i]);
    const std::string text = doc.at("slots")[kSlotCpuFan].at("text");
    // One line, as the text form prints it.
    EXPECT_EQ(text, std::to_string(doc.at("slots")[kSlotCpuFan].at("value").get<int>()) +
                        " RPM, Power = " + std::to_string(expectedDuty[i]) + "%");
    const int fan = doc.at("slots")[kSlotCpuFan].at("value");
    // The first cycle reads the fan at the 10% of detection's cycle: too slow to count.
    if (i == 0) {
      EXPECT_EQ(fan, 0);
    }
    if (i >= 1) {
      EXPECT_GT(fan, lastFan) << "the fan speeds up with the duty";
    }
    lastFan = fan;
  }
}

// The CSV lines are the monitor's history columns: read back by a CSV reader,
// each cycle's values are there, and a disk that stopped answering leaves
// empty cells, not its old temperature.
TEST_F(ReportProgram, CsvHasTheHistoryColumnsAndGapsForADiskThatStoppedAnswering) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root opens the emulated disks directly";
  ASSERT_NO_FATAL_FAILURE(Load("demo.json"));
  ASSERT_TRUE(DetectChips());
  Param.FanControl[0].Enabled = 1;
  const ParamBytes bytes = SerializeParam(Param);
  WriteFileBytes(work_.File("settings.dat"), {bytes.begin(), bytes.end()});
  // The second disk answers its scan (three commands) and one refresh, then is gone.
  json board = BoardJson("demo.json");
  board["disks"][1]["vanishAfter"] = 4;
  const std::string boardFile = work_.File("board.json");
  const std::string text = board.dump();
  WriteFileBytes(boardFile, {text.begin(), text.end()});

  const RunResult r = Run(boardFile, "--csv --cycles 4 --interval 0");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const CsvTable table = ReadCsv(r.out);
  ASSERT_EQ(table.size(), 5u) << r.out;
  const std::vector<std::string>& header = table[0];
  auto column = [&](const std::string& name) {
    const auto it = std::find(header.begin(), header.end(), name);
    EXPECT_NE(it, header.end()) << name << " in " << r.out;
    return static_cast<std::size_t>(it - header.begin());
  };
  EXPECT_EQ(header.front(), "time");
  EXPECT_LT(column("Cpu"), column("HD0"));
  EXPECT_LT(column("CpuFan duty"), column("VCoreA"));
  const std::size_t cpu = column("Cpu"), duty = column("CpuFan duty"), hd0 = column("HD0"),
                    hd1 = column("HD1");
  const std::size_t v12 = column("+12V");
  const char* expectedDuty[] = {"31", "50", "70", "90"};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::vector<std::string>& row = table[i + 1];
    ASSERT_EQ(row.size(), header.size());
    EXPECT_EQ(row[0].size(), 24u) << row[0];
    EXPECT_EQ(row[0].back(), 'Z') << row[0];
    if (i > 0) {
      EXPECT_GE(row[0], table[i][0]) << "times in order";
    }
    EXPECT_EQ(row[cpu], std::to_string(38 + 2 * i));
    EXPECT_EQ(row[duty], expectedDuty[i]);
    EXPECT_NEAR(std::stod(row[v12]), 12.1, 0.05) << "the +12V register's step";
    EXPECT_FALSE(row[hd0].empty());
    EXPECT_EQ(row[hd1].empty(), i >= 2) << "cycle " << i << ": " << row[hd1];
  }
}

TEST_F(ReportProgram, BadArgumentsGetOneLineAndExitCode2) {
  for (const char* args : {"--bogus", "--cycles", "--cycles 0", "--cycles x", "--interval -1",
                           "--interval 1e3", "--json --csv"}) {
    const RunResult r = Run("demo.json", args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_EQ(r.err.rfind("corvane-report: ", 0), 0u) << args << ": " << r.err;
    EXPECT_NE(r.err.find("\nTry 'corvane-report --help' for more information.\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("Usage:"), std::string::npos) << args << ": " << r.err;
    EXPECT_EQ(r.out, "") << args;
  }
  const RunResult help = Run("demo.json", "--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: corvane-report"), std::string::npos);
}

TEST_F(ReportProgram, NoChipIsSaidPlainlyAndIsNoError) {
  const RunResult r = Run("no-chip.json", "");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "No hardware monitoring chip found.\n");
  const RunResult j = Run("no-chip.json", "--json");
  EXPECT_EQ(j.exitCode, 0);
  const json doc = json::parse(j.out);
  EXPECT_TRUE(doc.at("chips").empty());
  EXPECT_EQ(doc.at("slots").size(), kSlotCount);
}

// A machine without a sensor chip but with disks (a NAS, a server, a virtual
// machine) shows its disks and exits 0; stderr says what was found. With
// nothing reachable at all the report fails, an exporter keeps serving.
TEST_F(ReportProgram, DisksWithoutAChipAreShownAndNothingAtAllIsSaidByWhatWasFound) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root opens the emulated disks directly";
  json board = {{"description", "a virtual machine: disks, no chip, no port access"},
                {"port_access", false},
                {"disks",
                 {{{"drive", 0}, {"model", "QEMU HARDDISK"}, {"temperature", 31}, {"temperatureId", 190}},
                  {{"drive", 1}, {"model", "NO TEMPERATURE"}, {"temperatureAttribute", false}}}}};
  const std::string withDisks = work_.File("vm.json");
  std::string text = board.dump();
  WriteFileBytes(withDisks, {text.begin(), text.end()});

  const RunResult r = Run(withDisks, "");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Root is refused the ports here too: it is never told to run as root.
  EXPECT_NE(
      r.err.find("corvane-report: no sensor chip found; 2 disks listed. For chips: the kernel refused direct "
                 "port access even to root"),
      std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("run as root"), std::string::npos) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  const std::vector<std::string> expected = {
      "No hardware monitoring chip found.",
      "Disk 0: QEMU HARDDISK, serial EMU1000, firmware 1.0, PhysicalDrive0, ATA through the direct route",
      "Disk 1: NO TEMPERATURE, serial EMU1001, firmware 1.0, PhysicalDrive1, ATA through the direct route",
      "HD0: 31 \xC2\xB0"
      "C / 88 \xC2\xB0"
      "F",
      "HD1: n/a"};
  EXPECT_EQ(lines, expected) << r.out;

  const RunResult j = Run(withDisks, "--json");
  ASSERT_EQ(j.exitCode, 0) << j.err;
  const json doc = json::parse(j.out);
  EXPECT_EQ(doc.at("disks").at("count"), 2);
  EXPECT_EQ(doc.at("disks").at("positions")[0].at("temp"), 31);
  EXPECT_TRUE(doc.at("disks").at("positions")[1].at("temp").is_null());
  EXPECT_TRUE(doc.at("slots")[kSlotHd0 + 1].at("value").is_null());

  board["disks"] = json::array();
  const std::string empty = work_.File("empty.json");
  text = board.dump();
  WriteFileBytes(empty, {text.begin(), text.end()});
  const RunResult none = Run(empty, "");
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("no sensor chip and no disk found"), std::string::npos) << none.err;
  const RunResult exporter = Run(empty, "--prometheus");
  EXPECT_EQ(exporter.exitCode, 0) << exporter.err;
  EXPECT_NE(exporter.out.find("corvane_found{kind=\"chips\"} 0\ncorvane_found{kind=\"disks\"} 0\n"),
            std::string::npos)
      << exporter.out;
}

// The drive's padding is trimmed from its texts, and a control byte in one is
// escaped in the text output (the JSON escapes it by itself).
TEST(ReportDiskTexts, PaddingTrimmedAndControlBytesEscaped) {
  ChipList = ChipListRecord{};
  DiskList = TDiskList{};
  DiskList.DiskCount = 1;
  DiskList.DiskModel[0].Set("ST380011A\nX\\Y                ");
  DiskList.DiskSerial[0].Set("            9QJ2XFQP");
  DiskList.DiskFirmware[0].Set("3.06    ");

  const std::string text = ReportText();
  EXPECT_NE(text.find("Disk 0: ST380011A\\x0AX\\\\Y, serial 9QJ2XFQP, firmware 3.06, ATA\n"),
            std::string::npos)
      << text;

  const json disk = ReportJson().at("disks").at("positions").at(0);
  EXPECT_EQ(disk.at("model"), "ST380011A\nX\\Y");
  EXPECT_EQ(disk.at("serial"), "9QJ2XFQP");
  EXPECT_EQ(disk.at("firmware"), "3.06");
  DiskList = TDiskList{};
}

class ReportJsonTest : public BoardTest {};

// A cycle that could not read the ISA chip because another process kept its
// bus lock: that chip and the slots bound to it are not fresh, the SMBus chips
// and their slots are.
TEST_F(ReportJsonTest, ReadingsSkippedForABusyBusAreNotFresh) {
  Load("winbond-lm75-lm90.json");
  ASSERT_TRUE(DetectChips());
  UpdateCycle();
  json doc = ReportJson();
  for (const json& chip : doc.at("chips")) EXPECT_TRUE(chip.at("fresh").get<bool>()) << chip.at("name");

  LockHolder holder(BusLockFile(kIsaMutexName));
  ASSERT_TRUE(holder.held());
  UpdateCycle();
  doc = ReportJson();
  int boundToIsa = 0, boundElsewhere = 0;
  for (const json& chip : doc.at("chips")) {
    EXPECT_EQ(chip.at("fresh").get<bool>(), chip.at("bus") != kBusIsa) << chip.at("name");
  }
  for (const json& slot : doc.at("slots")) {
    if (slot.at("value").is_null()) {
      EXPECT_FALSE(slot.at("fresh").get<bool>()) << slot.at("name");
      continue;
    }
    const bool onIsa = slot.at("chip") == 0;
    EXPECT_EQ(slot.at("fresh").get<bool>(), !onIsa) << slot.at("name");
    ++(onIsa ? boundToIsa : boundElsewhere);
  }
  EXPECT_GT(boundToIsa, 0);
  EXPECT_GT(boundElsewhere, 0);
}

}  // namespace
