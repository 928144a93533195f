// SPDX-License-Identifier: Apache-2.0
// Registry values that are damaged, hostile or left behind by a killed writer,
// and a disk that fills up during a write.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/paths.h"
#include "platform/registry.h"
#include "tests/support/lock_holder.h"
#include "tests/support/temp_root.h"

using namespace platform;

namespace {

class RegistryFaultTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    ASSERT_EQ(key_.Open("K", true, true), kErrorSuccess);
  }
  std::string ValueFile(const std::string& name) const { return RegistryFolder() + "/K/" + name; }
  // A value file as another program may have left it: type 1 (string), then data.
  void WriteStringFile(const std::string& name, std::string_view data) const {
    std::vector<std::uint8_t> bytes(4 + data.size(), 0);
    bytes[0] = 1;
    std::copy(data.begin(), data.end(), bytes.begin() + 4);
    WriteFileBytes(ValueFile(name), bytes);
  }
  std::vector<std::string> TemporariesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      const std::string n = e.path().filename().string();
      if (n.rfind(".tmp-", 0) == 0) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  RegistryKey key_;
};

// None of these may block, follow a link or be read whole: a FIFO, links to a
// device and to a good value, a file shorter than its type, and a sparse file
// of 4 GiB.
TEST_F(RegistryFaultTest, HostileValueFilesAreRefusedWithoutBlockingOrReadingThemWhole) {
  WriteStringFile("good", "/opt/corvane");
  ASSERT_EQ(::mkfifo(ValueFile("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", ValueFile("zero").c_str()), 0);
  ASSERT_EQ(::symlink(ValueFile("good").c_str(), ValueFile("link").c_str()), 0);
  WriteFileBytes(ValueFile("short"), {1, 0});
  WriteStringFile("huge", "x");
  ASSERT_EQ(::truncate(ValueFile("huge").c_str(), off_t{4} << 30), 0);

  ::alarm(60);  // a blocking open or a whole read ends the test here
  const struct {
    const char* name;
    WinError read;
  } cases[] = {
      {"fifo", kErrorInvalidData},
      // root refuses a link to a file other users can write before it looks at it
      {"zero", ::geteuid() == 0 ? kErrorAccessDenied : kErrorInvalidData},
      {"link", kErrorInvalidData},
      {"short", kErrorInvalidData},
      {"huge", kErrorMoreData},
  };
  for (const auto& c : cases) {
    std::string s = "unchanged";
    EXPECT_EQ(key_.ReadString(c.name, s), c.read) << c.name;
    EXPECT_EQ(s, "unchanged") << c.name;
    std::vector<std::uint8_t> b = {9};
    EXPECT_EQ(key_.ReadBinary(c.name, b, 16), c.read == kErrorMoreData ? kErrorInvalidDatatype : c.read)
        << c.name;
    EXPECT_EQ(b, std::vector<std::uint8_t>{9}) << c.name;
  }
  RegType type{};
  std::size_t size = 0;
  EXPECT_EQ(key_.QueryValue("fifo", &type, &size), kErrorInvalidData);
  EXPECT_EQ(key_.QueryValue("huge", &type, &size), kErrorSuccess);
  EXPECT_EQ(size, (std::size_t{4} << 30) - 4);  // its last byte is a NUL
  ::alarm(0);

  std::string s;
  EXPECT_EQ(key_.ReadString("good", s), kErrorSuccess);
  EXPECT_EQ(s, "/opt/corvane");
}

// A string value as Windows stores it ends in a NUL: the text does not.
TEST_F(RegistryFaultTest, TrailingNulsOfAStringAreNotPartOfIt) {
  const struct {
    std::string_view stored;
    const char* text;
    std::size_t size;  // QueryValue: with one terminating NUL
  } cases[] = {
      {std::string_view("/opt/corvane\0", 13), "/opt/corvane", 13},
      {std::string_view("/opt/corvane\0\0", 14), "/opt/corvane", 14},
      {"/opt/corvane", "/opt/corvane", 13},
      {std::string_view("\0", 1), "", 1},
  };
  for (const auto& c : cases) {
    WriteStringFile("PATH", c.stored);
    std::string s = "?";
    EXPECT_EQ(key_.ReadString("PATH", s), kErrorSuccess);
    EXPECT_EQ(s, c.text);
    EXPECT_EQ(s.find('\0'), std::string::npos);
    std::size_t size = 0;
    EXPECT_EQ(key_.QueryValue("PATH", nullptr, &size), kErrorSuccess);
    EXPECT_EQ(size, c.size);
  }
  // "abc" and its NUL fit a capacity of 4.
  WriteStringFile("v", std::string_view("abc\0", 4));
  std::string s;
  EXPECT_EQ(key_.ReadString("v", s, 4), kErrorSuccess);
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(key_.ReadString("v", s, 3), kErrorMoreData);
}

// Temporaries of a killed writer go with the next write in that key; one that
// a writer still holds, files of other names and other keys stay.
TEST_F(RegistryFaultTest, StaleTemporariesOfAKeyGoWithItsNextWrite) {
  RegistryKey other;
  ASSERT_EQ(other.Open("K2", true, true), kErrorSuccess);
  for (const char* name : {".tmp-AbC123", ".tmp-zz9900", ".tmp-Held01", ".tmp-x", ".tmp-AbC1234"}) {
    WriteFileBytes(ValueFile(name), {1, 2, 3});
  }
  WriteFileBytes(RegistryFolder() + "/K2/.tmp-AbC123", {1});
  LockHolder writer(ValueFile(".tmp-Held01"));
  ASSERT_TRUE(writer.held());
  ASSERT_EQ(key_.WriteDword("Svc", 7), kErrorSuccess);
  EXPECT_EQ(TemporariesIn(RegistryFolder() + "/K"),
            (std::vector<std::string>{".tmp-AbC1234", ".tmp-Held01", ".tmp-x"}));
  EXPECT_EQ(TemporariesIn(RegistryFolder() + "/K2"), std::vector<std::string>{".tmp-AbC123"});
  std::uint32_t d = 0;
  EXPECT_EQ(key_.ReadDword("Svc", d), kErrorSuccess);
  EXPECT_EQ(d, 7u);
}

// A writer killed at random moments: the value is always one whole version,
// and the temporaries left behind go with the next write.
TEST_F(RegistryFaultTest, KillDuringWritesLeavesAWholeValueAndNoPileOfTemporaries) {
  const std::vector<std::uint8_t> a(600, 0xAA), b(900, 0xBB);
  ASSERT_EQ(key_.WriteBinary("v", a), kErrorSuccess);
  std::mt19937 random(24);
  for (int kill = 0; kill < 40; ++kill) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0;; ++i) key_.WriteBinary("v", i % 2 == 0 ? b : a);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    std::vector<std::uint8_t> got;
    ASSERT_EQ(key_.ReadBinary("v", got), kErrorSuccess);
    ASSERT_TRUE(got == a || got == b) << "a torn value of " << got.size() << " bytes";
    EXPECT_LE(TemporariesIn(RegistryFolder() + "/K").size(), 1u);
  }
  ASSERT_EQ(key_.WriteBinary("v", a), kErrorSuccess);
  EXPECT_TRUE(TemporariesIn(RegistryFolder() + "/K").empty());
}

// A full disk during a write is the disk-full error, and the old value stays.
TEST_F(RegistryFaultTest, AFullDiskIsError112AndKeepsTheOldValue) {
  if (::geteuid() != 0) GTEST_SKIP() << "a small file system of its own needs root";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A private mount table, a 64 KiB file system as the root, filled up.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(77);
    const std::string root = Root() + "/small";
    ::mkdir(root.c_str(), 0755);
    if (::mount("tmpfs", root.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) _exit(77);
    SetRoot(root);
    RegistryKey key;
    if (key.Open("K", true, true) != kErrorSuccess ||
        key.WriteString("PATH", "/opt/corvane") != kErrorSuccess)
      _exit(1);
    const int fill = ::open((root + "/fill").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::vector<char> block(4096, 0);
    while (::write(fill, block.data(), block.size()) > 0) {
    }
    ::close(fill);
    if (key.WriteBinary("blob", std::vector<std::uint8_t>(8192, 1)) != kErrorDiskFull) _exit(2);
    if (key.WriteString("PATH", std::string(8192, 'x')) != kErrorDiskFull) _exit(3);
    std::string s;
    if (key.ReadString("PATH", s) != kErrorSuccess || s != "/opt/corvane") _exit(4);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
