// SPDX-License-Identifier: Apache-2.0
// The metrics file for a textfile collector: replaced in one step, readable by
// all, no temporary left behind, and the old file kept when writing fails.

#include "report/textfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_root.h"

namespace {

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(MetricsFile, ReplacedWholeAndReadableByAll) {
  TempDir dir;
  const std::string path = dir.File("corvane.prom");
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(path, "corvane_a 1\n", error)) << error;
  ASSERT_TRUE(WriteFileAtomically(path, "corvane_a 2\ncorvane_b 3\n", error)) << error;
  EXPECT_EQ(ReadFileText(path), "corvane_a 2\ncorvane_b 3\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"corvane.prom"});
}

TEST(MetricsFile, FailuresAreSaidAndLeaveTheOldFile) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(dir.File("missing/corvane.prom"), "x\n", error));
  EXPECT_NE(error.find("missing/corvane.prom"), std::string::npos) << error;

  // A folder where the file should be: the rename fails, the folder and its contents stay.
  const std::string path = dir.File("corvane.prom");
  std::filesystem::create_directory(path);
  WriteFileBytes(path + "/kept", {'k'});
  error.clear();
  EXPECT_FALSE(WriteFileAtomically(path, "x\n", error));
  EXPECT_NE(error.find("rename"), std::string::npos) << error;
  EXPECT_EQ(ReadFileText(path + "/kept"), "k");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"corvane.prom"});
}

}  // namespace
