// SPDX-License-Identifier: Apache-2.0
// What each program says about its command line: --help and --version answer
// on stdout and exit 0 (the monitor without a display: the window system it is
// given does not exist, so creating the application object would abort it); a
// bad argument gets one line and where the usage is, exit code 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/install/child_process.h"
#include "tests/support/temp_root.h"

namespace {

struct Program {
  const char* name;
  const char* path;
  const char* badArgument;  // nullptr: the program takes any argument
};

const Program kPrograms[] = {
    {"corvane", CORVANE_BIN, nullptr},
    {"corvane-report", CORVANE_REPORT_BIN, "--bogus"},
    {"corvane-system", CORVANE_SYSTEM_BIN, "bogus"},
    {"corvanesvc", CORVANESVC_BIN, "/bogus"},
};

class ProgramCliTest : public TempRootTest {
 protected:
  int Run(const Program& p, const std::vector<std::string>& args) {
    ChildRun run;
    run.argv = {p.path};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.env = TestEnvironment(root_.path());
    run.outputFile = output_.File("out.txt");
    run.timeoutMs = 20000;
    const int code = RunChild(run);
    text_ = ReadFileText(run.outputFile);
    return code;
  }

  TempDir output_;
  std::string text_;
};

TEST_F(ProgramCliTest, HelpAndVersionAnswerWithoutStartingAnything) {
  for (const Program& p : kPrograms) {
    const std::string name = p.name;
    for (const char* help : {"--help", "-h"}) {
      EXPECT_EQ(Run(p, {help}), 0) << name << " " << help << ": " << text_;
      EXPECT_EQ(text_.rfind("Usage: " + name + " ", 0), 0u) << text_;
      EXPECT_NE(text_.find("  --version"), std::string::npos) << text_;
    }
    EXPECT_EQ(Run(p, {"--version"}), 0) << name << ": " << text_;
    EXPECT_EQ(text_.rfind(name + " (Corvane) " CORVANE_VERSION "\n", 0), 0u) << text_;
    EXPECT_NE(text_.find("Apache License, Version 2.0"), std::string::npos) << text_;
  }
}

TEST_F(ProgramCliTest, ABadArgumentGetsOneLineAndWhereTheUsageIs) {
  for (const Program& p : kPrograms) {
    if (p.badArgument == nullptr) continue;
    const std::string name = p.name;
    EXPECT_EQ(Run(p, {p.badArgument}), 2) << name << ": " << text_;
    const std::string tryLine = "Try '" + name + " --help' for more information.\n";
    ASSERT_GT(text_.size(), tryLine.size()) << text_;
    EXPECT_EQ(text_.rfind(name + ": ", 0), 0u) << text_;
    EXPECT_NE(text_.find(p.badArgument), std::string::npos) << text_;
    EXPECT_EQ(text_.substr(text_.size() - tryLine.size()), tryLine) << text_;
    EXPECT_EQ(std::count(text_.begin(), text_.end(), '\n'), 2) << text_;
  }
}

TEST_F(ProgramCliTest, AMissingOrMisplacedArgumentIsSaidPrecisely) {
  const Program& system = kPrograms[2];
  const Program& report = kPrograms[1];
  const struct {
    const Program* program;
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {&system, {}, "a command is missing"},
      {&system, {"setup"}, "setup needs an install directory"},
      {&system, {"setup", "relative/dir"}, "absolute path"},
      {&system, {"status", "extra"}, "unexpected argument \"extra\""},
      {&report, {"--cycles", "0"}, "--cycles wants a whole number"},
      {&report, {"--serve"}, "--serve needs a value"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(*c.program, c.args), 2) << text_;
    EXPECT_NE(text_.find(c.says), std::string::npos) << text_;
    EXPECT_NE(text_.find("Try '"), std::string::npos) << text_;
    EXPECT_EQ(text_.find("Usage:"), std::string::npos) << "no whole usage: " << text_;
  }
}

}  // namespace
