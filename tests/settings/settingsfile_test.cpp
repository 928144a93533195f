// SPDX-License-Identifier: Apache-2.0
#include "settings/settingsfile.h"

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "settings/defaults.h"
#include "settings/log.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/lock_holder.h"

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

// A disk that takes no more bytes (a file size limit stands in for a full
// disk): the save says so on stderr and returns why, and the old file stays
// whole. Then a user folder that cannot be made.
TEST_F(SettingsFileTest, AFailedSaveIsReportedAndKeepsTheOldFile) {
  SetDefaults();
  ASSERT_EQ(SaveSettings(), 0);
  const auto before = ReadFileBytes(SettingsFile());
  Param.SensorInterval = 42;
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = old;
  tiny.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  // Standard error into a pipe: a file would be cut at the limit as well.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const int savedErr = ::dup(2);
  ::dup2(pipeFds[1], 2);
  const int err = SaveSettings();
  ::dup2(savedErr, 2);
  ::close(savedErr);
  ::close(pipeFds[1]);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
    said.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(err, EFBIG);
  EXPECT_EQ(ReadFileBytes(SettingsFile()), before);
  EXPECT_NE(said.find(SaveFailureText(EFBIG)), std::string::npos) << said;
  EXPECT_NE(SaveFailureText(EFBIG).find(SettingsFile()), std::string::npos);
  EXPECT_NE(SaveFailureText(EFBIG).find(std::strerror(EFBIG)), std::string::npos);
  // Saved again once the disk has room.
  EXPECT_EQ(SaveSettings(), 0);
  EXPECT_NE(ReadFileBytes(SettingsFile()), before);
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

// A folder the user may not write, a file the user may: the save goes into
// the file in place, whole, and the file stays the same file.
TEST_F(SettingsFileTest, AWritableFileInAnUnwritableFolderIsSavedInPlace) {
  WriteFileBytes(SettingsFile(), Pattern(kParamSize));
  ASSERT_EQ(::chmod(SettingsFile().c_str(), 0666), 0);
  const std::string dir = install_.path();
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  struct stat before {};
  ASSERT_EQ(::stat(SettingsFile().c_str(), &before), 0);
  const int code = RunAsUnprivileged([this] {
    Param = {};
    LoadSettings();
    if (SerializeParam(Param)[5] != Pattern(kParamSize)[5]) return 1;
    Param.WindowLeft = 1;
    SaveSettings();
    const ParamBytes expected = SerializeParam(Param);
    const auto saved = ReadFileBytes(SettingsFile());
    return std::equal(saved.begin(), saved.end(), expected.begin(), expected.end()) ? 0 : 2;
  });
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(code, 0);
  struct stat after {};
  ASSERT_EQ(::stat(SettingsFile().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_size, static_cast<off_t>(kParamSize));
}

// Root saving a user's file leaves it the user's, with its group and mode, so
// the user's monitor still loads and saves it.
TEST_F(SettingsFileTest, ASaveKeepsTheFilesOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  WriteFileBytes(SettingsFile(), Pattern(kParamSize));
  ASSERT_EQ(::chown(SettingsFile().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(::chmod(SettingsFile().c_str(), 0640), 0);
  SetDefaults();
  Param.WindowLeft = 321;
  SaveSettings();
  struct stat st {};
  ASSERT_EQ(::stat(SettingsFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, nobody->pw_uid);
  EXPECT_EQ(st.st_gid, nobody->pw_gid);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  const int code = RunAsUnprivileged([] {
    Param = {};
    LoadSettings();
    if (Param.WindowLeft != 321) return 1;
    Param.WindowLeft = 654;
    SaveSettings();
    Param = {};
    LoadSettings();
    return Param.WindowLeft == 654 ? 0 : 2;
  });
  EXPECT_EQ(code, 0);
}

// The package's install directory is root's: a user's monitor starts from
// what root saved there for every user and keeps its own changes in the
// user's folder, leaving root's file as it was.
TEST_F(SettingsFileTest, AUserWhoMayNotWriteTheInstallDirectoryKeepsOwnSettings) {
  if (::geteuid() != 0) GTEST_SKIP() << "a folder of another user's needs root";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  ASSERT_EQ(::chmod(install_.path().c_str(), 0755), 0);
  const auto rootSaves = [](std::int32_t left) {
    SetDefaults();
    Param.WindowLeft = left;
    SaveSettings();
  };

  const struct {
    bool xdg;  // XDG_CONFIG_HOME set, else HOME alone
    const char* folder;
  } cases[] = {{false, "/.config/corvane"}, {true, "/config/corvane"}};
  for (const auto& c : cases) {
    rootSaves(111);
    const std::vector<std::uint8_t> roots = ReadFileBytes(SettingsFile());
    ASSERT_EQ(roots.size(), kParamSize);
    TempDir home;
    ASSERT_EQ(::chown(home.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const std::string own = home.path() + c.folder + "/settings.dat";
    // The user's monitor: what it loads, then (saving) the value it keeps.
    const auto user = [&](std::int32_t save) {
      return RunAsUnprivileged([&] {
        ::setenv("HOME", home.path().c_str(), 1);
        if (c.xdg) {
          ::setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
        } else {
          ::unsetenv("XDG_CONFIG_HOME");
        }
        if (SettingsPath() != own) return 255;
        Param = {};
        LoadSettings();
        const std::int32_t loaded = Param.WindowLeft;
        if (save != 0) {
          Param.WindowLeft = save;
          SaveSettings();
        }
        return static_cast<int>(loaded);
      });
    };
    EXPECT_EQ(user(222), 111) << c.folder;  // root's, until the user has an own file
    EXPECT_EQ(ReadFileBytes(SettingsFile()), roots) << c.folder;
    EXPECT_EQ(ReadFileBytes(own).size(), kParamSize) << c.folder;
    struct stat st {};
    ASSERT_EQ(::stat(std::filesystem::path(own).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, nobody->pw_uid);
    rootSaves(133);
    EXPECT_EQ(user(0), 222) << c.folder;  // then the user's own
  }
}

// The package's layout: the programs in a folder nobody writes at run time,
// root's settings.dat and debug.txt in the data folder. A settings.dat left in
// the install directory is no longer read; a user starts from the data
// folder's file and keeps an own one.
TEST_F(SettingsFileTest, WithADataFolderNothingIsWrittenIntoTheInstallDirectory) {
  TempDir data;
  DataDir = data.path();
  const std::vector<std::uint8_t> stale = Pattern(kParamSize);
  WriteFileBytes(SettingsFile(), stale);

  SetDefaults();
  Param.WindowLeft = 111;
  SaveSettings();
  DebugMode = true;
  LogOpen();
  LogClose();
  EXPECT_EQ(SettingsPath(), data.File("settings.dat"));
  EXPECT_EQ(ReadFileBytes(data.File("settings.dat")).size(), kParamSize);
  EXPECT_TRUE(FileExists(data.File("debug.txt")));
  EXPECT_EQ(ReadFileBytes(SettingsFile()), stale);
  EXPECT_FALSE(FileExists(install_.File("debug.txt")));
  Param = {};
  LoadSettings();
  EXPECT_EQ(Param.WindowLeft, 111);

  if (::geteuid() != 0) GTEST_SKIP() << "a user other than the data folder's owner needs root";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  ASSERT_EQ(::chmod(data.path().c_str(), 0755), 0);
  TempDir home;
  ASSERT_EQ(::chown(home.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  const std::string own = home.path() + "/.config/corvane/settings.dat";
  EXPECT_EQ(RunAsUnprivileged([&] {
              ::setenv("HOME", home.path().c_str(), 1);
              ::unsetenv("XDG_CONFIG_HOME");
              if (SettingsPath() != own) return 255;
              Param = {};
              LoadSettings();
              return static_cast<int>(Param.WindowLeft);
            }),
            111);
}

// Temporaries of a killed save ("settings.dat." and six letters or digits) go
// with the next save; one that a saver still holds and other names stay.
TEST_F(SettingsFileTest, StaleTemporariesGoWithTheNextSave) {
  const char* names[] = {"settings.dat.AbC123", "settings.dat.zz0099",  "settings.dat.Held01",
                         "settings.dat.bak",    "settings.dat.AbC1234", "other.dat.AbC123"};
  for (const char* name : names) WriteFileBytes(install_.File(name), {1});
  LockHolder saver(install_.File("settings.dat.Held01"));
  ASSERT_TRUE(saver.held());
  SetDefaults();
  SaveSettings();
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(install_.path()))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"other.dat.AbC123", "settings.dat", "settings.dat.AbC1234",
                                            "settings.dat.Held01", "settings.dat.bak"}));
}

// A saver killed at random moments: settings.dat is always one whole record,
// and what the kills left behind goes with the next save.
TEST_F(SettingsFileTest, KillDuringSavesLeavesAWholeFileAndNoPileOfTemporaries) {
  SetDefaults();
  ParamRecord a = Param, b = Param;
  a.WindowLeft = 1;
  b.WindowLeft = 2;
  const ParamBytes bytesA = SerializeParam(a), bytesB = SerializeParam(b);
  Param = a;
  SaveSettings();
  const auto temporaries = [this] {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(install_.path()))
      n += e.path().filename().string().rfind("settings.dat.", 0) == 0 ? 1 : 0;
    return n;
  };
  std::mt19937 random(24);
  for (int kill = 0; kill < 40; ++kill) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0;; ++i) {
        Param = i % 2 == 0 ? b : a;
        SaveSettings();
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const auto saved = ReadFileBytes(SettingsFile());
    ASSERT_TRUE(std::equal(saved.begin(), saved.end(), bytesA.begin(), bytesA.end()) ||
                std::equal(saved.begin(), saved.end(), bytesB.begin(), bytesB.end()))
        << "a torn file of " << saved.size() << " bytes";
    EXPECT_LE(temporaries(), 1u);
  }
  Param = a;
  SaveSettings();
  EXPECT_EQ(temporaries(), 0u);
}

}  // namespace
