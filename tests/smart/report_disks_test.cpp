// SPDX-License-Identifier: Apache-2.0
// corvane-report with disks: the scan in the first cycle, refreshes after it.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/support/temp_root.h"

namespace {

class ReportDisks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may open the emulated disks";
    std::ofstream(work_.File("board.json")) << R"({"os": "nt", "disks": [
      {"drive": 0, "model": "DISK-ZERO", "serial": "SN0", "firmware": "FW0", "temperature": [41, 42]},
      {"drive": 2, "model": "DISK-TWO", "serial": "SN2", "firmware": "FW2", "temperature": [45, 49]},
      {"drive": 3, "bus": "nvme", "model": "FLASH-THREE", "serial": "SN3", "firmware": "FW3",
       "temperature": [38, 39]}]})";
  }
  std::string Run(const std::string& args) {
    const std::string cmd = "cd '" + work_.path() + "' && CORVANE_ROOT='" + root_.path() +
                            "' CORVANE_BOARD='" + work_.File("board.json") + "' '" + CORVANE_REPORT_PROGRAM +
                            "' " + args + " >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFileText(work_.File("err.txt"));
    return ReadFileText(work_.File("out.txt"));
  }
  TempDir work_;
  TempDir root_;
};

TEST_F(ReportDisks, TextNamesEachDiskAndShowsItsRow) {
  const std::string out = Run("");
  for (const char* line :
       {"Disk 0: DISK-ZERO, serial SN0, firmware FW0, PhysicalDrive0, ATA through the direct route\n",
        "Disk 1: DISK-TWO, serial SN2, firmware FW2, PhysicalDrive2, ATA through the direct route\n",
        "Disk 2: FLASH-THREE, serial SN3, firmware FW3, PhysicalDrive3, NVMe through the direct route\n"})
    EXPECT_NE(out.find(line), std::string::npos) << out;
  EXPECT_NE(out.find("HD0: 41 \xC2\xB0"
                     "C / 106 \xC2\xB0"
                     "F\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("HD1: 45 \xC2\xB0"
                     "C / 113 \xC2\xB0"
                     "F\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("HD2: 38 \xC2\xB0"), std::string::npos) << out;
  EXPECT_EQ(out.find("HD3"), std::string::npos) << out;
}

TEST_F(ReportDisks, JsonCarriesTheDisksAndLaterCyclesRefreshThem) {
  std::istringstream out(Run("--json --cycles 2 --interval 0"));
  std::vector<nlohmann::json> cycles;
  for (std::string line; std::getline(out, line);) cycles.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(cycles.size(), 2u);
  const nlohmann::json& first = cycles[0]["disks"];
  EXPECT_EQ(first["count"], 3);
  ASSERT_EQ(first["positions"].size(), 3u);
  EXPECT_EQ(first["positions"][1], (nlohmann::json{{"temp", 45},
                                                   {"model", "DISK-TWO"},
                                                   {"serial", "SN2"},
                                                   {"firmware", "FW2"},
                                                   {"drive", 2},
                                                   {"bus", "ATA"},
                                                   {"route", "direct"}}));
  EXPECT_EQ(first["positions"][2]["bus"], "NVMe");
  EXPECT_EQ(first["positions"][2]["route"], "direct");
  EXPECT_EQ(cycles[0]["slots"][3]["value"], 41);
  EXPECT_EQ(cycles[1]["disks"]["positions"][0]["temp"], 42);
  EXPECT_EQ(cycles[1]["disks"]["positions"][1]["temp"], 49);
  EXPECT_EQ(cycles[1]["disks"]["positions"][2]["temp"], 39);
}

}  // namespace
