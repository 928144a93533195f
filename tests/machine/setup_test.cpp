// SPDX-License-Identifier: Apache-2.0
// corvane-system setup: the system folder with its owners and modes, the
// registry values and the SMART service's record, as a package leaves them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "settings/installdir.h"
#include "tests/install/child_process.h"
#include "tests/machine/machine_fixture.h"

namespace {

class SetupTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    if (IsSkipped()) return;
    // The programs as the package places them: both in drv/ of the install directory.
    std::filesystem::create_directories(install_.File("drv"));
    std::filesystem::copy_file(CORVANE_SYSTEM_BIN, install_.File("drv/corvane-system"));
    std::filesystem::copy_file(CORVANESVC_BIN, install_.File("drv/corvanesvc"));
    // A fresh machine: the system folder does not exist yet.
    platform::SetRoot(root_.File("var/lib/corvane"));
  }
  int RunSetup(bool unprivileged = false, const std::string& dataDir = "") {
    ChildRun run;
    run.argv = {install_.File("drv/corvane-system"), "setup", "/usr/lib/corvane"};
    if (!dataDir.empty()) run.argv.push_back(dataDir);
    run.env = TestEnvironment(platform::Root());
    run.unprivileged = unprivileged;
    run.outputFile = log_.File("out");
    return RunChild(run);
  }
  static std::string Mode(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    char text[32];
    std::snprintf(text, sizeof text, "%04o %u:%u", st.st_mode & 07777, st.st_uid, st.st_gid);
    return text;
  }
  static std::string ReadString(const std::string& key, const std::string& name) {
    platform::RegistryKey k;
    std::string value;
    if (k.Open(key, false, false) != platform::kErrorSuccess) return "<no key>";
    if (k.ReadString(name, value) != platform::kErrorSuccess) return "<no value>";
    return value;
  }

  TempDir install_;
};

TEST_F(SetupTest, LaysOutTheSystemFolderWhateverTheUmask) {
  const mode_t saved = ::umask(077);
  const int rc = RunSetup();
  ::umask(saved);
  ASSERT_EQ(rc, 0) << output();
  const std::string root = platform::Root();
  const std::pair<std::string, std::string> expected[] = {
      {root, "0755 0:0"},
      {root + "/registry", "0755 0:0"},
      {root + "/services", "0755 0:0"},
      {root + "/system", "0755 0:0"},
      {root + "/system/drivers", "0755 0:0"},
      {root + "/mutex", "1777 0:0"},
  };
  for (const auto& [path, mode] : expected) EXPECT_EQ(Mode(path), mode) << path;

  EXPECT_EQ(ReadString(kProductKey, "PATH"), "/usr/lib/corvane");
  platform::RegistryKey run;
  EXPECT_EQ(run.Open("Software\\Microsoft\\Windows\\CurrentVersion\\Run", false, false),
            platform::kErrorSuccess);

  platform::ServiceManager scm;
  ASSERT_TRUE(scm.Open(platform::kScManagerConnect));
  platform::ServiceConfig config;
  ASSERT_TRUE(scm.OpenService("corvanesvc", platform::kServiceQueryConfig).QueryConfig(config));
  EXPECT_EQ(config.imagePath, install_.File("drv/corvanesvc"));
  EXPECT_EQ(config.startType, platform::kServiceAutoStart);
  EXPECT_EQ(config.displayName, "Corvane Service");
  EXPECT_EQ(ProcessOf("corvanesvc"), 0);  // registered; starting is the init system's
}

TEST_F(SetupTest, RunAgainKeepsTheRegistryAndRepairsModes) {
  ASSERT_EQ(RunSetup(), 0) << output();
  {
    platform::RegistryKey product;
    ASSERT_EQ(product.Open(kProductKey, true, false), platform::kErrorSuccess);
    ASSERT_EQ(product.WriteDword("Svc", 1), platform::kErrorSuccess);
  }
  ASSERT_EQ(::chmod(platform::Root().c_str(), 0777), 0);
  ASSERT_EQ(::chmod((platform::Root() + "/mutex").c_str(), 0700), 0);
  ASSERT_EQ(RunSetup(), 0) << output();
  EXPECT_EQ(Mode(platform::Root()), "0755 0:0");
  EXPECT_EQ(Mode(platform::Root() + "/mutex"), "1777 0:0");
  platform::RegistryKey product;
  std::uint32_t svc = 0;
  ASSERT_EQ(product.Open(kProductKey, false, false), platform::kErrorSuccess);
  EXPECT_EQ(product.ReadDword("Svc", svc), platform::kErrorSuccess);
  EXPECT_EQ(svc, 1u);
}

// The package names its data folder; the monitor then keeps settings.dat and
// debug.txt there and no longer in the install directory. Set up again
// without one, the monitor writes into the install directory again.
TEST_F(SetupTest, TheDataFolderIsNamedOrGone) {
  ASSERT_EQ(RunSetup(false, "/var/lib/corvane"), 0) << output();
  EXPECT_EQ(ReadString(kProductKey, "DATA"), "/var/lib/corvane");
  ReadInstallDir();
  EXPECT_EQ(InstallDir, "/usr/lib/corvane");
  EXPECT_EQ(DataPath("settings.dat"), "/var/lib/corvane/settings.dat");
  EXPECT_EQ(InstallPath("drv\\corvanesvc"), "/usr/lib/corvane/drv/corvanesvc");

  ASSERT_EQ(RunSetup(), 0) << output();
  EXPECT_EQ(ReadString(kProductKey, "DATA"), "<no value>");
  ReadInstallDir();
  EXPECT_EQ(DataPath("settings.dat"), "/usr/lib/corvane/settings.dat");

  ChildRun run;
  run.argv = {install_.File("drv/corvane-system"), "setup", "/usr/lib/corvane", "var/lib/corvane"};
  run.env = TestEnvironment(platform::Root());
  run.outputFile = log_.File("out");
  EXPECT_EQ(RunChild(run), 2) << "a relative data folder";
}

TEST_F(SetupTest, RefusesALinkedFolderAndAUserWithoutRoot) {
  EXPECT_EQ(RunSetup(true), 1);
  EXPECT_NE(output().find("only root"), std::string::npos) << output();

  std::filesystem::create_directories(platform::Root());
  std::filesystem::create_directory_symlink(install_.path(), platform::Root() + "/registry");
  EXPECT_EQ(RunSetup(), 1);
  EXPECT_NE(output().find("/registry is not a folder (or is a symbolic link)"), std::string::npos)
      << output();
}

}  // namespace
