// SPDX-License-Identifier: Apache-2.0
#include "settings/log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "tests/settings/settings_fixture.h"

namespace {

class LogTest : public SettingsTest {
 protected:
  std::string LogFile() const { return install_.File("debug.txt"); }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
  }
};

TEST_F(LogTest, NothingIsWrittenWithoutDebugMode) {
  LogOpen();
  LogWrite("Search start...");
  LogClose();
  EXPECT_FALSE(FileExists(LogFile()));
}

TEST_F(LogTest, LinesHaveDateTimeAndTheirSeparators) {
  DebugMode = true;
  LogOpen();
  LogWrite("Search start...");
  LogWrite("");
  LogClose();
  const auto lines = Lines(ReadFileText(LogFile()));
  ASSERT_EQ(lines.size(), 4u);
  // No spaces inside the date; the time's own spacing is up to the locale.
  const std::regex line(R"(^[^ ]+   \S.*\S     (.*)$)");
  std::smatch m;
  const char* messages[] = {"Log opened", "Search start...", "", "Log closed"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    ASSERT_TRUE(std::regex_match(lines[i], m, line));
    EXPECT_EQ(m[1], messages[i]);
  }
  EXPECT_EQ(lines[2].substr(lines[2].size() - 5), "     ");
}

TEST_F(LogTest, ASecondRunKeepsOnlyItsOwnLines) {
  DebugMode = true;
  LogOpen();
  LogWrite("first run");
  LogClose();
  LogOpen();
  LogWrite("second run");
  LogClose();
  const std::string text = ReadFileText(LogFile());
  EXPECT_EQ(text.find("first run"), std::string::npos);
  const auto lines = Lines(text);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines.front().ends_with("     Log opened"));
  EXPECT_TRUE(lines.back().ends_with("     Log closed"));
}

TEST_F(LogTest, UnwritableInstallDirectoryDoesNotStopStartUp) {
  DebugMode = true;
  const std::string dir = install_.path();
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  const int code = RunAsUnprivileged([this] {
    LogOpen();
    LogWrite("Search start...");
    LogClose();
    return FileExists(LogFile()) ? 1 : 0;
  });
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(code, 0);
}

TEST(LogHexTest, TwoUpperCaseDigits) {
  EXPECT_EQ(Hex2(0x5c), "5C");
  EXPECT_EQ(Hex2(0x3), "03");
  EXPECT_EQ(Hex2(0x1A3), "A3");
}

TEST_F(LogTest, TheTraceNeverFollowsALinkNorTakesAnotherOwnersFile) {
  DebugMode = true;
  const std::string victim = install_.File("victim.txt");
  WriteFileBytes(victim, {'K', 'E', 'E', 'P'});
  ASSERT_EQ(::symlink(victim.c_str(), LogFile().c_str()), 0);
  LogOpen();
  LogWrite("Search start...");
  LogClose();
  EXPECT_EQ(ReadFileText(victim), "KEEP");

  if (::geteuid() != 0) return;
  ASSERT_EQ(::unlink(LogFile().c_str()), 0);
  WriteFileBytes(LogFile(), {'T', 'H', 'E', 'I', 'R', 'S'});
  ASSERT_EQ(::chown(LogFile().c_str(), 65534, 65534), 0);
  LogOpen();
  LogWrite("Search start...");
  LogClose();
  EXPECT_EQ(ReadFileText(LogFile()), "THEIRS");
}

}  // namespace
