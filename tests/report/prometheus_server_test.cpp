// SPDX-License-Identifier: Apache-2.0
// corvane-report --serve scraped by a real Prometheus server (Debian's
// prometheus package): what the server stores for each shown slot is what
// corvane-report --json prints for the same board. The exposition passes
// promtool's checks, and so do the example alerting rules.
//
// Everything runs on the loopback interface, on free ports, each wait bounded.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "settings/param.h"
#include "tests/report/http_client.h"
#include "tests/support/temp_root.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// A W83627HF with constant readings and one disk, so that every cycle reads the same.
constexpr const char* kBoard = R"({
  "os": "nt",
  "chipset": {"host_vendor": "0x8086", "host_device": "0x2570", "lpc_device": "0x24D0",
              "smbus": {"device": "0x24D3", "io_base": "0x0400"}},
  "isa": {
    "model": "W83627HF",
    "temps": [40, 75, 31],
    "volts": [1.5, 1.52, 3.31, 5.02, 12.16, -12.1, -5.0, 5.0, 3.1],
    "fans": [{"rpm": 4200, "divisor": 2, "pwm": 0}, {"rpm": 2600, "divisor": 4, "pwm": 1},
             {"rpm": 1500, "divisor": 8}]
  },
  "disks": [{"drive": 0, "model": "ST380011A", "serial": "5JV1A2B3", "firmware": "3.06", "temperature": 36}]
})";

// The first executable of that name on PATH or in /usr/bin, empty when there is none.
std::string FindProgram(const std::string& name) {
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  path += ":/usr/bin:/usr/sbin";
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const std::string candidate = path.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// A free TCP port on 127.0.0.1 at the moment of asking.
std::uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  std::uint16_t port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  if (fd >= 0) close(fd);
  return port;
}

// A program run in a folder with extra environment, its stdout read through a
// pipe, its stderr in a file; killed when the object goes.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& dir,
        const std::string& errFile) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) dup2(err, STDERR_FILENO);
      if (chdir(dir.c_str()) != 0) _exit(126);
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // The next line of stdout, empty when none came within the time.
  std::string ReadLine(std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
      if (const std::size_t nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return "";
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[256];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return "";
      buffer_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Sends the signal and waits for the end: the exit code, or -1 for a kill by
  // signal or no end within the time.
  int Stop(int sig, std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    kill(pid_, sig);
    const Clock::time_point deadline = Clock::now() + timeout;
    int status = 0;
    while (Clock::now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

class PrometheusServerTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    std::ofstream(work_.File("board.json")) << kBoard;
  }

  std::vector<std::string> Env() const {
    return {"CORVANE_ROOT=" + root_.path(), "CORVANE_BOARD=" + work_.File("board.json")};
  }

  // corvane-report run to its end with its stdout in a file; the exit code.
  int RunReport(const std::string& args, const std::string& outFile) {
    std::string env;
    for (const std::string& e : Env()) env += "'" + e + "' ";
    const std::string cmd = "cd '" + work_.path() + "' && env " + env + "'" + CORVANE_REPORT_PROGRAM + "' " +
                            args + " >'" + outFile + "' 2>'" + work_.File("report-err.txt") + "'";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  TempDir work_;
};

TEST_F(PrometheusServerTest, TheServerStoresWhatTheJsonReportPrintsForEachShownSlot) {
  const std::string prometheus = FindProgram("prometheus");
  if (prometheus.empty())
    GTEST_SKIP() << "the prometheus program is not installed (scripts/setup.sh installs it)";

  ASSERT_EQ(RunReport("--json", work_.File("report.json")), 0) << ReadFileText(work_.File("report-err.txt"));
  const json report = json::parse(ReadFileText(work_.File("report.json")));
  std::map<std::string, double> expected;
  for (const json& slot : report.at("slots")) {
    if (slot.at("shown") == true && !slot.at("value").is_null()) expected[slot.at("name")] = slot.at("value");
  }
  ASSERT_GE(expected.size(), 15u);
  ASSERT_EQ(expected.count("HD0"), 1u);

  Child exporter({CORVANE_REPORT_PROGRAM, "--serve", "127.0.0.1:0", "--interval", "0.5"}, Env(), work_.path(),
                 work_.File("serve-err.txt"));
  const std::string banner = exporter.ReadLine(std::chrono::seconds(20));
  const std::string prefix = "Serving metrics at http://127.0.0.1:";
  ASSERT_EQ(banner.rfind(prefix, 0), 0u) << banner << ReadFileText(work_.File("serve-err.txt"));
  const std::string target =
      "127.0.0.1:" + banner.substr(prefix.size(), banner.find('/', prefix.size()) - prefix.size());

  const std::uint16_t port = FreePort();
  ASSERT_NE(port, 0);
  std::ofstream(work_.File("prometheus.yml"))
      << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
         "scrape_configs:\n  - job_name: corvane\n    static_configs:\n"
         "      - targets: ['"
      << target << "']\n";
  const std::string web = "127.0.0.1:" + std::to_string(port);
  Child server(
      {prometheus, "--config.file=" + work_.File("prometheus.yml"),
       "--storage.tsdb.path=" + work_.File("data"), "--web.listen-address=" + web, "--log.level=warn"},
      {}, work_.path(), work_.File("prometheus-err.txt"));

  const std::string query = "http://" + web + "/api/v1/query?query=" +
                            UrlEncode(
                                "{__name__=~\"corvane_(temperature_celsius|disk_temperature_celsius|voltage_"
                                "volts|fan_speed_rpm)\"}");
  std::map<std::string, double> stored;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline && stored.size() < expected.size()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_TRUE(server.Running()) << ReadFileText(work_.File("prometheus-err.txt"));
    const HttpAnswer a = HttpRequest(query, "GET", 2000);
    if (a.status != 200) continue;
    const json doc = json::parse(a.body, nullptr, false);
    if (doc.is_discarded() || doc.value("status", "") != "success") continue;
    stored.clear();
    for (const json& r : doc["data"]["result"]) {
      stored[r["metric"].at("slot")] = std::stod(r["value"][1].get<std::string>());
    }
  }
  ASSERT_EQ(stored.size(), expected.size())
      << "Prometheus did not scrape every slot in time:\n"
      << ReadFileText(work_.File("prometheus-err.txt")) << ReadFileText(work_.File("serve-err.txt"));
  for (const auto& [slot, value] : expected) {
    ASSERT_EQ(stored.count(slot), 1u) << slot;
    EXPECT_EQ(stored[slot], value) << slot;
  }

  // Both end cleanly on SIGTERM: the exporter with exit code 0.
  EXPECT_EQ(exporter.Stop(SIGTERM, std::chrono::seconds(10)), 0) << ReadFileText(work_.File("serve-err.txt"));
  EXPECT_EQ(server.Stop(SIGTERM, std::chrono::seconds(20)), 0);
}

TEST_F(PrometheusServerTest, PromtoolAcceptsTheExpositionAndTheAlertingRules) {
  const std::string promtool = FindProgram("promtool");
  if (promtool.empty())
    GTEST_SKIP() << "promtool is not installed (scripts/setup.sh installs the prometheus package)";
  ASSERT_EQ(RunReport("--prometheus", work_.File("metrics.prom")), 0)
      << ReadFileText(work_.File("report-err.txt"));
  const auto run = [&](const std::string& args, const std::string& in) {
    const std::string cmd = "'" + promtool + "' " + args + (in.empty() ? "" : " <'" + in + "'") + " >'" +
                            work_.File("promtool.txt") + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run("check metrics", work_.File("metrics.prom")), 0) << ReadFileText(work_.File("promtool.txt"));
  EXPECT_EQ(ReadFileText(work_.File("promtool.txt")), "");
  // The example rules load, and fire on the series of their unit tests.
  EXPECT_EQ(run("check rules '" + std::string(CORVANE_MONITORING_DIR) + "/corvane-alerts.yml'", ""), 0)
      << ReadFileText(work_.File("promtool.txt"));
  EXPECT_EQ(
      run("test rules '" + std::string(CORVANE_SOURCE_DIR) + "/tests/report/corvane-alerts-test.yml'", ""), 0)
      << ReadFileText(work_.File("promtool.txt"));
}

}  // namespace
