#include "settings/installdir.h"

#include "platform/registry.h"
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

}  // namespace
