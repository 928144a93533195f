// SPDX-License-Identifier: Apache-2.0
// The monitor program itself, started as a user would start it for the
// maintenance runs: exit codes, and no window ever (the window system it is
// given does not exist, so creating the application object would abort it).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/registry.h"
#include "platform/service_manager.h"
#include "settings/installdir.h"
#include "tests/install/child_process.h"
#include "tests/install/service_guard.h"
#include "tests/support/program_copy.h"
#include "tests/support/temp_root.h"

namespace {

class MaintenanceRunTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    std::filesystem::create_directories(install_.File("drv"));
    WriteFileBytes(install_.File("drv/giveio.sys"), {'G', 'I', 'O'});
    WriteFileBytes(install_.File("settings.dat"), std::vector<std::uint8_t>(640, 7));
  }

  // Runs "corvane <word>" in the install directory (which is then the install
  // directory, the registry naming none). An unprivileged run starts a copy
  // that user can reach.
  int Run(const std::string& word, bool unprivileged = false, const std::string& board = "") {
    std::optional<ProgramCopy> copy;
    if (unprivileged) copy.emplace(CORVANE_BIN);
    ChildRun run;
    run.argv = {copy ? copy->path() : std::string(CORVANE_BIN), word};
    run.env = TestEnvironment(root_.path());
    if (!board.empty()) run.env.push_back("CORVANE_BOARD=" + board);
    run.cwd = install_.path();
    run.unprivileged = unprivileged;
    run.outputFile = output_.File("out.txt");
    const int code = RunChild(run);
    output_text_ = ReadFileText(run.outputFile);
    return code;
  }

  static bool Registered(const char* name) {
    platform::ServiceManager scm;
    scm.Open(platform::kScManagerConnect);
    return scm.OpenService(name, platform::kServiceQueryStatus).IsOpen();
  }

  TempDir install_;
  TempDir output_;
  std::string output_text_;
};

TEST_F(MaintenanceRunTest, InstallThenUninstallAsRoot) {
  EXPECT_EQ(Run("install"), 0) << output_text_;
  EXPECT_TRUE(Registered("giveio"));
  EXPECT_FALSE(FileExists(install_.File("settings.dat")));
  EXPECT_EQ(Run("uninstall"), 0) << output_text_;
  EXPECT_FALSE(Registered("giveio"));
}

TEST_F(MaintenanceRunTest, UninstallStopsAndRemovesARunningService) {
  ServiceGuard service;
  service.RegisterAndStart(CORVANESVC_BIN);
  EXPECT_EQ(Run("uninstall"), 0) << output_text_;
  EXPECT_FALSE(service.Running());
  EXPECT_FALSE(service.Registered());
}

TEST_F(MaintenanceRunTest, WithoutRightsExitCode1AndStillNoWindow) {
  // The exit code alone tells a person nothing: each run says what failed.
  for (const char* word : {"install", "uninstall"}) {
    EXPECT_EQ(Run(word, true), 1) << output_text_;
    EXPECT_EQ(output_text_,
              std::string("corvane: ") + word +
                  ": cannot open the service manager: access denied (error 5); run it as root\n");
  }
  EXPECT_FALSE(Registered("giveio"));
}

TEST_F(MaintenanceRunTest, NineXWithoutTheSmartDriverExitCode5) {
  const std::string board = output_.File("9x.json");
  const std::string text = R"({"os": "9x", "chipset": {"host_vendor": "0x8086", "host_device": "0x2570",
    "lpc_device": "0x24D0", "smbus": {"device": "0x24D3", "io_base": "0x0400"}}, "disks": [{"drive": 0}]})";
  WriteFileBytes(board, std::vector<std::uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(Run("install", false, board), 5) << output_text_;
  EXPECT_NE(output_text_.find("corvane: install: the SMART driver cannot be opened: "), std::string::npos)
      << output_text_;
  EXPECT_TRUE(FileExists(install_.File("settings.dat")));
  WriteFileBytes(install_.File("drv/smartvsd.vxd"), {'V'});
  EXPECT_EQ(Run("install", false, board), 0) << output_text_;
  EXPECT_FALSE(FileExists(install_.File("settings.dat")));
}

}  // namespace
