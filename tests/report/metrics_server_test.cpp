// SPDX-License-Identifier: Apache-2.0
// The /metrics server: what it answers, to which paths and methods, and that
// silent or slow clients on local sockets hold up no other scrape.

#include "report/metrics_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "report/prometheus.h"
#include "tests/report/http_client.h"

namespace {

class MetricsServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.Start(ListenAddress{"127.0.0.1", 0}, error)) << error;
    ASSERT_NE(server_.Port(), 0);
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.Port()) + path;
  }

  // A TCP connection to the server that sends `bytes` and then nothing more.
  int Connect(const std::string& bytes) const {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(server_.Port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      if (fd >= 0) close(fd);
      return -1;
    }
    if (!bytes.empty() && send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  MetricsServer server_;
};

TEST_F(MetricsServerTest, ServesTheLastPublishedTextAtMetricsOnly) {
  server_.Publish("corvane_a 1\n");
  HttpAnswer a = HttpRequest(Url("/metrics"));
  ASSERT_EQ(a.status, 200) << a.error;
  EXPECT_EQ(a.body, "corvane_a 1\n");
  EXPECT_EQ(a.contentType, kExpositionContentType);
  server_.Publish("corvane_a 2\n");
  EXPECT_EQ(HttpRequest(Url("/metrics")).body, "corvane_a 2\n");
  // A query string names the same page.
  EXPECT_EQ(HttpRequest(Url("/metrics?x=1")).body, "corvane_a 2\n");

  const struct {
    const char* path;
    const char* method;
    long status;
  } cases[] = {
      {"/metrics", "HEAD", 200},    {"//", "GET", 404},       {"/metrics/", "GET", 404},
      {"/metricsx", "GET", 404},    {"/METRICS", "GET", 404}, {"/nothing", "POST", 404},
      {"/metrics", "POST", 405},    {"/metrics", "PUT", 405}, {"/metrics", "DELETE", 405},
      {"/metrics", "OPTIONS", 405},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    const HttpAnswer r = HttpRequest(Url(c.path), c.method);
    EXPECT_EQ(r.status, c.status) << r.error;
    if (c.status == 405) {
      EXPECT_EQ(r.allow, "GET, HEAD");
    }
    if (c.status != 200) {
      EXPECT_EQ(r.body.find("corvane_a"), std::string::npos);
    }
  }
  EXPECT_EQ(server_.Scrapes(), 4u);
}

TEST_F(MetricsServerTest, TheRootAnswersAPageThatLinksTheMetrics) {
  server_.Publish("corvane_a 1\n");
  const HttpAnswer page = HttpRequest(Url("/"));
  ASSERT_EQ(page.status, 200) << page.error;
  EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("<a href=\"/metrics\">"), std::string::npos) << page.body;
  EXPECT_EQ(page.body.find("corvane_a"), std::string::npos) << "the page is no scrape";
  EXPECT_EQ(HttpRequest(Url("/"), "HEAD").status, 200);
  const HttpAnswer post = HttpRequest(Url("/"), "POST");
  EXPECT_EQ(post.status, 405);
  EXPECT_EQ(post.allow, "GET, HEAD");
  EXPECT_EQ(server_.Scrapes(), 0u);
}

TEST_F(MetricsServerTest, SilentAndSlowClientsHoldUpNoOtherScrape) {
  server_.Publish("corvane_a 1\n");
  std::vector<int> idle;
  // Clients that connect and say nothing, and clients that stop in the middle of a request.
  for (int i = 0; i < 40; ++i) idle.push_back(Connect(""));
  for (int i = 0; i < 40; ++i)
    idle.push_back(Connect("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "));
  for (int fd : idle) ASSERT_GE(fd, 0);

  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) {
    const HttpAnswer a = HttpRequest(Url("/metrics"), "GET", 2000);
    ASSERT_EQ(a.status, 200) << a.error;
    EXPECT_EQ(a.body, "corvane_a 1\n");
  }
  // Far below the idle timeout: no scrape waited for an idle client.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(MetricsServer::kIdleSeconds / 2));
  for (int fd : idle) close(fd);
}

TEST_F(MetricsServerTest, APortInUseIsSaidAndStopFreesIt) {
  MetricsServer second;
  std::string error;
  EXPECT_FALSE(second.Start(ListenAddress{"127.0.0.1", server_.Port()}, error));
  EXPECT_NE(error.find(std::to_string(server_.Port())), std::string::npos) << error;
  const std::uint16_t port = server_.Port();
  server_.Stop();
  EXPECT_EQ(server_.Port(), 0);
  EXPECT_NE(HttpRequest("http://127.0.0.1:" + std::to_string(port) + "/metrics", "GET", 1000).status, 200);
  error.clear();
  EXPECT_TRUE(second.Start(ListenAddress{"127.0.0.1", port}, error)) << error;
}

}  // namespace
