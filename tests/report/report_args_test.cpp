// SPDX-License-Identifier: Apache-2.0
// corvane-report's command line: the metrics options, their listen address,
// and the combinations that cannot work together.

#include "report/report_args.h"

#include <chrono>

#include "report/exporter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

bool Parse(const std::string& line, ReportOptions& out, std::string& error) {
  std::vector<std::string> words = {"corvane-report"};
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  return ParseReportArgs(static_cast<int>(argv.size()), argv.data(), out, error);
}

TEST(ReportArgs, ListenAddresses) {
  const struct {
    const char* text;
    bool ok;
    const char* host;
    std::uint16_t port;
  } cases[] = {
      {"9101", true, "127.0.0.1", 9101},
      {"0", true, "127.0.0.1", 0},
      {"0.0.0.0:9101", true, "0.0.0.0", 9101},
      {"192.0.2.7:65535", true, "192.0.2.7", 65535},
      {"[::1]:9101", true, "::1", 9101},
      {"65536", false, "", 0},
      {"-1", false, "", 0},
      {"", false, "", 0},
      {"localhost:9101", false, "", 0},
      {"::1:9101", false, "", 0},
      {"[::1]", false, "", 0},
      {"[nonsense]:1", false, "", 0},
      {"1.2.3:80", false, "", 0},
      {"127.0.0.1:", false, "", 0},
      {"127.0.0.1:99999999999", false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ListenAddress where;
    std::string error;
    EXPECT_EQ(ParseListenAddress(c.text, where, error), c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(where.host, c.host);
      EXPECT_EQ(where.port, c.port);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(ReportArgs, MetricsOptionsAndTheirConflicts) {
  const struct {
    const char* line;
    bool ok;
  } cases[] = {
      {"--prometheus", true},
      {"--prometheus --cycles 3 --interval 0", true},
      {"--prometheus-file /tmp/x.prom --json", true},
      {"--serve 9101 --interval 0.5 --prometheus-file /tmp/x.prom", true},
      {"--json --prometheus", false},
      {"--serve 9101 --json", false},
      {"--serve 9101 --prometheus", false},
      {"--serve 9101 --cycles 2", false},
      {"--serve 9101 --interval 0.05", false},
      {"--serve", false},
      {"--serve 70000", false},
      {"--prometheus-file", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ReportOptions options;
    std::string error;
    EXPECT_EQ(Parse(c.line, options, error), c.ok) << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
    }
  }
  ReportOptions options;
  std::string error;
  ASSERT_TRUE(Parse("--serve [::1]:0 --interval 2", options, error)) << error;
  ASSERT_TRUE(options.serve);
  EXPECT_EQ(options.serve->host, "::1");
  EXPECT_TRUE(options.Exporting());
  ASSERT_TRUE(Parse("--json --cycles 2", options, error));
  EXPECT_FALSE(options.Exporting());
}

}  // namespace

TEST(ServeSchedule, TheNextCycleAfterAStopIsOneIntervalAfterTheLateOne) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  const Clock::time_point due{milliseconds(100'000)};
  const milliseconds interval(3000);
  struct Case {
    milliseconds late;  // when the cycle began, after it was due
    milliseconds next;  // when the one after it is due, after `due`
  } cases[] = {
      {milliseconds(0), milliseconds(3000)},         // on time
      {milliseconds(2500), milliseconds(3000)},      // a slow start: the rhythm holds
      {milliseconds(3000), milliseconds(6000)},      // a whole interval missed
      {milliseconds(80'000), milliseconds(83'000)},  // stopped for 80 s: one cycle now, the next in 3 s
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextCycleDue(due, due + c.late, interval), due + c.next) << c.late.count();
  }
}
