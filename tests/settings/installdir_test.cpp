// SPDX-License-Identifier: Apache-2.0
#include "settings/installdir.h"

#include "platform/registry.h"
#include "settings/settingsfile.h"
#include "tests/settings/settings_fixture.h"

namespace {

class InstallDirTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    InstallDir.clear();
  }
  static void WritePath(const std::function<void(platform::RegistryKey&)>& write) {
    platform::RegistryKey key;
    ASSERT_EQ(key.Open(kProductKey, true, true), platform::kErrorSuccess);
    write(key);
  }
};

TEST_F(InstallDirTest, PathValueIsTakenUnchanged) {
  WritePath([](platform::RegistryKey& k) { k.WriteString("PATH", "/opt/corvane/"); });
  ReadInstallDir();
  EXPECT_EQ(InstallDir, "/opt/corvane/");
  EXPECT_EQ(InstallPath("settings.dat"), "/opt/corvane//settings.dat");
}

TEST_F(InstallDirTest, FallsBackToTheCurrentDirectory) {
  const std::string cwd = platform::GetCurrentDir();
  ReadInstallDir();  // no key at all
  EXPECT_EQ(InstallDir, cwd);

  WritePath([](platform::RegistryKey& k) { k.WriteString("PATH", ""); });
  ReadInstallDir();
  EXPECT_EQ(InstallDir, cwd);

  WritePath([](platform::RegistryKey& k) { k.WriteBinary("PATH", std::vector<std::uint8_t>{'/', 'x'}); });
  ReadInstallDir();
  EXPECT_EQ(InstallDir, cwd);
}

// PATH as Windows tools store it, with its terminating NUL: settings.dat is
// found and saved under that folder.
TEST_F(InstallDirTest, APathStoredWithItsTerminatingNulNamesTheSameFolder) {
  const std::string stored = install_.path() + std::string(1, '\0');
  WritePath([&](platform::RegistryKey& k) { k.WriteString("PATH", stored); });
  ReadInstallDir();
  EXPECT_EQ(InstallDir, install_.path());
  Param.WindowLeft = 77;
  SaveSettings();
  EXPECT_TRUE(FileExists(install_.File("settings.dat")));
  Param = {};
  LoadSettings();
  EXPECT_EQ(Param.WindowLeft, 77);
}

}  // namespace
