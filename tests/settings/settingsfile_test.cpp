#include "settings/settingsfile.h"

#include <sys/stat.h>

#include <filesystem>

#include "settings/defaults.h"
#include "tests/settings/settings_fixture.h"

namespace {

class SettingsFileTest : public SettingsTest {
 protected:
  static std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 131 + 7) & 0xFF);
    return v;
  }
};

TEST_F(SettingsFileTest, SaveThenLoadGivesBackAll640Bytes) {
  SetDefaults();
  Param.Slots[kSlotCpu].AlarmActive = 1;
  Param.Slots[kSlotCpu].AlarmValue = 71.0f;
  Param.Slots[kSlot12V].Correction = -0.1f;
  SaveSettings();
  const auto saved = ReadFileBytes(SettingsFile());
  ASSERT_EQ(saved.size(), kParamSize);
  const ParamBytes expected = SerializeParam(Param);
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), expected.begin()));

  const ParamRecord kept = Param;
  Param = {};
  LoadSettings();
  EXPECT_EQ(Param, kept);
  EXPECT_EQ(Param.Slots[kSlotCpu].AlarmActive, 1);
  EXPECT_EQ(Param.Slots[kSlotCpu].AlarmValue, 71.0f);
}

TEST_F(SettingsFileTest, ArbitraryFileContentIsKeptByteForByte) {
  const auto bytes = Pattern(kParamSize);
  WriteFileBytes(SettingsFile(), bytes);
  LoadSettings();
  std::filesystem::remove(SettingsFile());
  SaveSettings();
  EXPECT_EQ(ReadFileBytes(SettingsFile()), bytes);
}

TEST_F(SettingsFileTest, A21ByteFileReplacesOnlyTheCpuSlot) {
  SetDefaults();
  const ParamBytes before = SerializeParam(Param);
  const auto bytes = Pattern(21);
  WriteFileBytes(SettingsFile(), bytes);
  LoadSettings();
  const ParamBytes after = SerializeParam(Param);
  for (std::size_t i = 0; i < 21; ++i) EXPECT_EQ(after[i], bytes[i]) << i;
  for (std::size_t i = 21; i < kParamSize; ++i) EXPECT_EQ(after[i], before[i]) << i;
}

TEST_F(SettingsFileTest, BytesBeyond640AreNeverRead) {
  const auto bytes = Pattern(700);
  WriteFileBytes(SettingsFile(), bytes);
  LoadSettings();
  const ParamBytes after = SerializeParam(Param);
  EXPECT_TRUE(std::equal(after.begin(), after.end(), bytes.begin()));
  SaveSettings();
  EXPECT_EQ(ReadFileBytes(SettingsFile()).size(), kParamSize);
}

TEST_F(SettingsFileTest, ReadOnlyFileIsIgnoredAtLoadAndLeftAloneAtSave) {
  SetDefaults();
  const ParamRecord defaults = Param;
  const auto bytes = Pattern(kParamSize);
  WriteFileBytes(SettingsFile(), bytes);
  ASSERT_EQ(::chmod(SettingsFile().c_str(), 0444), 0);

  LoadSettings();  // even root may not use it: it has the read-only attribute
  EXPECT_EQ(Param, defaults);
  Param.WindowLeft = 12345;
  SaveSettings();
  EXPECT_EQ(ReadFileBytes(SettingsFile()), bytes);
  struct stat st {};
  ASSERT_EQ(::stat(SettingsFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST_F(SettingsFileTest, MissingFileLeavesParamAndSaveCreatesIt) {
  SetDefaults();
  const ParamRecord defaults = Param;
  LoadSettings();
  EXPECT_EQ(Param, defaults);
  EXPECT_FALSE(FileExists(SettingsFile()));
  SaveSettings();
  EXPECT_EQ(ReadFileBytes(SettingsFile()).size(), kParamSize);
}

TEST_F(SettingsFileTest, SavingReplacesTheFileWholeAndLeavesNoTemporaries) {
  WriteFileBytes(SettingsFile(), Pattern(700));
  ASSERT_EQ(::chmod(SettingsFile().c_str(), 0600), 0);
  SetDefaults();
  SaveSettings();
  SaveSettings();
  EXPECT_EQ(ReadFileBytes(SettingsFile()).size(), kParamSize);
  struct stat st {};
  ASSERT_EQ(::stat(SettingsFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // the file keeps its permissions
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(install_.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(SettingsFileTest, UnwritableInstallDirectoryLosesNothing) {
  WriteFileBytes(SettingsFile(), Pattern(kParamSize));
  ASSERT_EQ(::chmod(SettingsFile().c_str(), 0666), 0);
  const std::string dir = install_.path();
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  const int code = RunAsUnprivileged([this] {
    Param = {};
    LoadSettings();
    if (SerializeParam(Param)[5] != Pattern(kParamSize)[5]) return 1;
    Param.WindowLeft = 1;
    SaveSettings();  // no temporary file can be made here: the old file stays whole
    return ReadFileBytes(SettingsFile()) == Pattern(kParamSize) ? 0 : 2;
  });
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(code, 0);
}

}  // namespace
