// SPDX-License-Identifier: Apache-2.0
#include "platform/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/paths.h"
#include "tests/support/temp_root.h"

using namespace platform;

namespace {

class RegistryTest : public TempRootTest {};

TEST_F(RegistryTest, ValuesOfEachTypeRoundTrip) {
  RegistryKey key;
  ASSERT_EQ(key.Open("\\Software\\Tallowmere\\Corvane Beta 1.0", true, true), kErrorSuccess);
  const std::vector<std::uint8_t> blob = {0, 1, 2, 0xFF, 0, 0x80};
  EXPECT_EQ(key.WriteString("PATH", "/opt/corvane"), kErrorSuccess);
  EXPECT_EQ(key.WriteBinary("sysdata", blob), kErrorSuccess);
  EXPECT_EQ(key.WriteDword("Svc", 0xDEADBEEF), kErrorSuccess);

  RegistryKey reader;
  ASSERT_EQ(reader.Open("Software\\Tallowmere\\Corvane Beta 1.0", false, false), kErrorSuccess);
  std::string s;
  std::vector<std::uint8_t> b;
  std::uint32_t d = 0;
  EXPECT_EQ(reader.ReadString("PATH", s), kErrorSuccess);
  EXPECT_EQ(s, "/opt/corvane");
  EXPECT_EQ(reader.ReadBinary("sysdata", b), kErrorSuccess);
  EXPECT_EQ(b, blob);
  EXPECT_EQ(reader.ReadDword("Svc", d), kErrorSuccess);
  EXPECT_EQ(d, 0xDEADBEEFu);

  RegType type{};
  std::size_t size = 0;
  EXPECT_EQ(reader.QueryValue("PATH", &type, &size), kErrorSuccess);
  EXPECT_EQ(type, RegType::kString);
  EXPECT_EQ(size, 13u);  // with its terminating NUL
  EXPECT_EQ(reader.QueryValue("sysdata", &type, &size), kErrorSuccess);
  EXPECT_EQ(type, RegType::kBinary);
  EXPECT_EQ(size, blob.size());
}

TEST_F(RegistryTest, NamesAreComparedWithoutCaseAndKeepTheirSpelling) {
  RegistryKey key;
  ASSERT_EQ(key.Open("Software\\Tallowmere", true, true), kErrorSuccess);
  ASSERT_EQ(key.WriteString("Path", "a"), kErrorSuccess);
  ASSERT_EQ(key.WriteString("PATH", "b"), kErrorSuccess);  // the same value

  RegistryKey other;
  ASSERT_EQ(other.Open("SOFTWARE\\tallowmere", false, false), kErrorSuccess);
  std::string s;
  EXPECT_EQ(other.ReadString("path", s), kErrorSuccess);
  EXPECT_EQ(s, "b");
  EXPECT_TRUE(std::filesystem::exists(RegistryFolder() + "/Software/Tallowmere/Path"));
  EXPECT_FALSE(std::filesystem::exists(RegistryFolder() + "/Software/Tallowmere/PATH"));

  RegistryKey software;
  ASSERT_EQ(software.Open("software", false, false), kErrorSuccess);
  EXPECT_EQ(software.SubkeyNames(), std::vector<std::string>{"Tallowmere"});
}

TEST_F(RegistryTest, MissingKeysAndValues) {
  RegistryKey key;
  EXPECT_EQ(key.Open("Software\\Nobody", false, false), kErrorFileNotFound);
  EXPECT_FALSE(key.IsOpen());
  ASSERT_EQ(key.Open("Software\\Nobody", true, true), kErrorSuccess);
  std::string s = "unchanged";
  EXPECT_FALSE(key.ValueExists("PATH"));
  EXPECT_EQ(key.ReadString("PATH", s), kErrorFileNotFound);
  EXPECT_EQ(s, "unchanged");
  EXPECT_EQ(key.DeleteValue("PATH"), kErrorFileNotFound);
  ASSERT_EQ(key.WriteDword("Svc", 1), kErrorSuccess);
  EXPECT_TRUE(key.ValueExists("svc"));
  EXPECT_EQ(key.DeleteValue("SVC"), kErrorSuccess);
  EXPECT_FALSE(key.ValueExists("Svc"));
}

TEST_F(RegistryTest, ReadRefusesValueLongerThanCapacity) {
  RegistryKey key;
  ASSERT_EQ(key.Open("K", true, true), kErrorSuccess);
  ASSERT_EQ(key.WriteBinary("sysdata", std::vector<std::uint8_t>(610, 7)), kErrorSuccess);
  ASSERT_EQ(key.WriteString("PATH", "abcd"), kErrorSuccess);

  std::vector<std::uint8_t> out = {1, 2, 3};
  EXPECT_EQ(key.ReadBinary("sysdata", out, 601), kErrorMoreData);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(key.ReadBinary("sysdata", out, 610), kErrorSuccess);
  EXPECT_EQ(out.size(), 610u);

  std::string s = "x";
  EXPECT_EQ(key.ReadString("PATH", s, 4), kErrorMoreData);  // "abcd" needs 5 with its NUL
  EXPECT_EQ(s, "x");
  EXPECT_EQ(key.ReadString("PATH", s, 5), kErrorSuccess);
  EXPECT_EQ(s, "abcd");
}

TEST_F(RegistryTest, ReadOfAnotherTypeIsATypeError) {
  RegistryKey key;
  ASSERT_EQ(key.Open("K", true, true), kErrorSuccess);
  ASSERT_EQ(key.WriteBinary("PATH", std::vector<std::uint8_t>{'/', 't'}), kErrorSuccess);
  std::string s;
  std::uint32_t d = 0;
  EXPECT_EQ(key.ReadString("PATH", s), kErrorInvalidDatatype);
  EXPECT_EQ(key.ReadDword("PATH", d), kErrorInvalidDatatype);
}

TEST_F(RegistryTest, OddNamesStayInsideTheirKey) {
  RegistryKey key;
  ASSERT_EQ(key.Open("K", true, true), kErrorSuccess);
  for (const char* name : {"a/b", "..", ".hidden", "50%", ""}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(key.WriteString(name, name), kErrorSuccess);
    std::string s = "?";
    EXPECT_EQ(key.ReadString(name, s), kErrorSuccess);
    EXPECT_EQ(s, name);
  }
  // Everything landed as plain files of the key's own folder, no temporaries left.
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(RegistryFolder() + "/K")) {
    EXPECT_TRUE(e.is_regular_file()) << e.path();
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    ++files;
  }
  EXPECT_EQ(files, 5u);
}

TEST_F(RegistryTest, RewritingAValueReplacesItWhole) {
  RegistryKey key;
  ASSERT_EQ(key.Open("K", true, true), kErrorSuccess);
  ASSERT_EQ(key.WriteBinary("v", std::vector<std::uint8_t>(612, 1)), kErrorSuccess);
  ASSERT_EQ(key.WriteBinary("v", std::vector<std::uint8_t>(601, 2)), kErrorSuccess);
  std::vector<std::uint8_t> out;
  ASSERT_EQ(key.ReadBinary("v", out), kErrorSuccess);
  EXPECT_EQ(out, std::vector<std::uint8_t>(601, 2));
}

TEST_F(RegistryTest, UserWithoutWriteRightsIsDeniedButMayRead) {
  {
    RegistryKey key;
    ASSERT_EQ(key.Open("Software\\Tallowmere\\Corvane Beta 1.0", true, true), kErrorSuccess);
    ASSERT_EQ(key.WriteString("PATH", "/opt/corvane"), kErrorSuccess);
  }
  const int code = RunAsUnprivileged([] {
    RegistryKey key;
    if (key.Open("Software\\Tallowmere\\Corvane Beta 1.0", true, false) != kErrorAccessDenied) return 1;
    if (key.Open("Software\\New", true, true) != kErrorAccessDenied) return 2;
    if (DeleteKeyTree("Software\\Tallowmere") != kErrorAccessDenied) return 3;
    if (key.Open("Software\\Tallowmere\\Corvane Beta 1.0", false, false) != kErrorSuccess) return 4;
    std::string s;
    if (key.ReadString("PATH", s) != kErrorSuccess || s != "/opt/corvane") return 5;
    if (key.WriteString("PATH", "x") != kErrorAccessDenied) return 6;
    return 0;
  });
  EXPECT_EQ(code, 0);
}

TEST_F(RegistryTest, DeleteKeyTreeRemovesSubkeysAndValues) {
  RegistryKey key;
  ASSERT_EQ(key.Open("SYSTEM\\CurrentControlSet\\Services\\corvanesvc\\Parameters", true, true),
            kErrorSuccess);
  ASSERT_EQ(key.WriteDword("Start", 2), kErrorSuccess);
  EXPECT_EQ(DeleteKeyTree("system\\currentcontrolset\\services\\CORVANESVC"), kErrorSuccess);
  EXPECT_EQ(key.Open("SYSTEM\\CurrentControlSet\\Services\\corvanesvc", false, false), kErrorFileNotFound);
  EXPECT_EQ(key.Open("SYSTEM\\CurrentControlSet\\Services", false, false), kErrorSuccess);
  EXPECT_EQ(DeleteKeyTree("SYSTEM\\Nothing"), kErrorFileNotFound);
  EXPECT_EQ(DeleteKeyTree("\\"), kErrorAccessDenied);
}

TEST_F(RegistryTest, FoldersAndValuesGetTheirModesWhateverTheUmask) {
  const mode_t old = ::umask(077);
  platform::RegistryKey key;
  const platform::WinError opened = key.Open("Fresh\\Key", true, true);
  const platform::WinError written = opened == platform::kErrorSuccess ? key.WriteDword("V", 1) : opened;
  const bool made = platform::MakeSharedFolder(root_.File("system/drivers"));
  ::umask(old);
  ASSERT_EQ(written, platform::kErrorSuccess);
  ASSERT_TRUE(made);
  const auto mode = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  for (const std::string& folder :
       {platform::RegistryFolder(), platform::RegistryFolder() + "/Fresh",
        platform::RegistryFolder() + "/Fresh/Key", root_.File("system"), root_.File("system/drivers")}) {
    EXPECT_EQ(mode(folder), 0755u) << folder;
  }
  EXPECT_EQ(mode(platform::RegistryFolder() + "/Fresh/Key/V"), 0644u);
}

TEST_F(RegistryTest, RootRefusesWhatAnotherUserCanChangeAndSaysWhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root refuses";
  const std::string record = "SYSTEM\\CurrentControlSet\\Services\\corvanesvc";
  {
    platform::RegistryKey key;
    ASSERT_EQ(key.Open(record, true, true), platform::kErrorSuccess);
    ASSERT_EQ(key.WriteString("ImagePath", "/bin/true"), platform::kErrorSuccess);
  }
  const std::string services = platform::RegistryFolder() + "/SYSTEM/CurrentControlSet/Services";
  struct Case {
    std::string place;
    bool chownIt;  // else: writable by everyone
  };
  const Case cases[] = {
      {services, false},
      {services + "/corvanesvc", true},
      {services + "/corvanesvc/ImagePath", false},
      {platform::RegistryFolder(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    struct stat before {};
    ASSERT_EQ(::stat(c.place.c_str(), &before), 0);
    if (c.chownIt) {
      ASSERT_EQ(::chown(c.place.c_str(), 65534, 65534), 0);
    } else {
      ASSERT_EQ(::chmod(c.place.c_str(), before.st_mode | 0022), 0);
    }
    testing::internal::CaptureStderr();
    platform::RegistryKey key;
    std::string image;
    platform::WinError err = key.Open(record, false, false);
    if (err == platform::kErrorSuccess) err = key.ReadString("ImagePath", image);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, platform::kErrorAccessDenied);
    EXPECT_NE(said.find(c.place), std::string::npos) << said;
    ASSERT_EQ(::chown(c.place.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(c.place.c_str(), before.st_mode & 07777), 0);
    ASSERT_EQ(key.Open(record, false, false), platform::kErrorSuccess);
    EXPECT_EQ(key.ReadString("ImagePath", image), platform::kErrorSuccess);
  }
}

}  // namespace
