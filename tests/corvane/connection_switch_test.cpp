// The display switch the monitor sets for its own connection only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "corvane/connection_switch.h"

namespace {

constexpr const char* kName = "CORVANE_TEST_CONNECTION_SWITCH";

std::optional<std::string> Value() {
  const char* v = std::getenv(kName);
  return v == nullptr ? std::nullopt : std::optional<std::string>(v);
}

struct Case {
  const char* name;
  std::optional<std::string> before;  // the user's own value
  std::optional<std::string> during;
};

class ConnectionSwitchTest : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override { ::unsetenv(kName); }
};

TEST_P(ConnectionSwitchTest, SetsOnlyWhatTheUserLeftUnsetAndTakesItBack) {
  const Case& c = GetParam();
  if (c.before) ::setenv(kName, c.before->c_str(), 1);
  {
    const ConnectionSwitch on(kName, "1");
    EXPECT_EQ(Value(), c.during);
  }
  EXPECT_EQ(Value(), c.before);
}

INSTANTIATE_TEST_SUITE_P(Environment, ConnectionSwitchTest,
                         ::testing::Values(Case{"Unset", std::nullopt, "1"}, Case{"UsersOwn", "0", "0"},
                                           Case{"UsersEmpty", "", ""}),
                         [](const ::testing::TestParamInfo<Case>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
