// SPDX-License-Identifier: Apache-2.0
// The display switches the monitor sets for its own connection only, and
// when it connects through a Wayland session's X server.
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

TEST(ConnectThroughXWayland, OnlyOnAWaylandSessionWithAnXServer) {
  const struct {
    const char *wayland, *session, *x;
    bool through;
  } cases[] = {
      {"wayland-0", "wayland", ":0", true},
      {"wayland-0", nullptr, ":1", true},        // a compositor started by hand
      {nullptr, "wayland", ":0", true},          // the session says so
      {"wayland-0", "wayland", nullptr, false},  // no XWayland: the toolkit chooses
      {"wayland-0", "wayland", "", false},
      {nullptr, "x11", ":0", false},  // an X11 session
      {"", "tty", ":0", false},
      {nullptr, nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConnectThroughXWayland(c.wayland, c.session, c.x), c.through)
        << (c.wayland ? c.wayland : "-") << " " << (c.session ? c.session : "-") << " " << (c.x ? c.x : "-");
  }
}

}  // namespace
