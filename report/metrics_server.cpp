// SPDX-License-Identifier: Apache-2.0
#include "report/metrics_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "report/prometheus.h"

namespace {

constexpr const char* kMetricsPath = "/metrics";
constexpr const char* kRootPath = "/";
constexpr const char* kPlainText = "text/plain; charset=utf-8";
constexpr const char* kHtml = "text/html; charset=utf-8";

MHD_Result Queue(MHD_Connection* connection, unsigned status, const char* body, const char* allow = nullptr,
                 const char* contentType = kPlainText) {
  MHD_Response* response =
      MHD_create_response_from_buffer(std::strlen(body), const_cast<char*>(body), MHD_RESPMEM_PERSISTENT);
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
  if (allow != nullptr) MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, allow);
  const MHD_Result result = MHD_queue_response(connection, status, response);
  MHD_destroy_response(response);
  return result;
}

void FreeText(void* holder) {
  delete static_cast<std::shared_ptr<const std::string>*>(holder);
}

}  // namespace

// The server's callbacks, with access to its members.
struct MetricsServer::Access {
  static MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url, const char* method,
                           const char*, const char*, size_t*, void**) {
    auto* server = static_cast<MetricsServer*>(cls);
    const bool root = std::strcmp(url, kRootPath) == 0;
    if (!root && std::strcmp(url, kMetricsPath) != 0) {
      return Queue(connection, MHD_HTTP_NOT_FOUND, "Not found\n");
    }
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0) {
      return Queue(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Only GET and HEAD\n", "GET, HEAD");
    }
    if (root) return Queue(connection, MHD_HTTP_OK, kRootPage, nullptr, kHtml);
    auto* holder = new std::shared_ptr<const std::string>(server->Current());
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        (*holder)->size(), const_cast<char*>((*holder)->data()), FreeText, holder);
    if (response == nullptr) {
      delete holder;
      return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE,
                            std::string(kExpositionContentType).c_str());
    const MHD_Result result = MHD_queue_response(connection, MHD_HTTP_OK, response);
    MHD_destroy_response(response);
    server->scrapes_.fetch_add(1);
    return result;
  }

  static void Log(void* cls, const char* format, va_list args) {
    auto* server = static_cast<MetricsServer*>(cls);
    char buf[512];
    std::vsnprintf(buf, sizeof buf, format, args);
    const std::lock_guard<std::mutex> lock(server->mutex_);
    server->log_ = buf;
    while (!server->log_.empty() && (server->log_.back() == '\n' || server->log_.back() == '\r'))
      server->log_.pop_back();
  }
};

MetricsServer::~MetricsServer() {
  Stop();
}

bool MetricsServer::Start(const ListenAddress& where, std::string& error) {
  Stop();
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  const sockaddr* addr = nullptr;
  unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD | MHD_USE_ERROR_LOG;
  if (inet_pton(AF_INET, where.host.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(where.port);
    addr = reinterpret_cast<const sockaddr*>(&v4);
  } else if (inet_pton(AF_INET6, where.host.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(where.port);
    addr = reinterpret_cast<const sockaddr*>(&v6);
    flags |= MHD_USE_IPv6;
  } else {
    error = "\"" + where.host + "\" is not an IP address";
    return false;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
  }
  daemon_ = MHD_start_daemon(flags, where.port, nullptr, nullptr, &Access::Answer, this, MHD_OPTION_SOCK_ADDR,
                             addr, MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(kIdleSeconds),
                             MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(kMaxConnections),
                             MHD_OPTION_EXTERNAL_LOGGER, &Access::Log, this, MHD_OPTION_END);
  if (daemon_ == nullptr) {
    const std::lock_guard<std::mutex> lock(mutex_);
    error = "cannot listen on " + where.host + " port " + std::to_string(where.port) +
            (log_.empty() ? std::string() : ": " + log_);
    return false;
  }
  return true;
}

void MetricsServer::Stop() {
  if (daemon_ == nullptr) return;
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
}

std::uint16_t MetricsServer::Port() const {
  if (daemon_ == nullptr) return 0;
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  return info != nullptr ? info->port : 0;
}

void MetricsServer::Publish(std::string text) {
  auto next = std::make_shared<const std::string>(std::move(text));
  const std::lock_guard<std::mutex> lock(mutex_);
  text_ = std::move(next);
}

std::shared_ptr<const std::string> MetricsServer::Current() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return text_;
}
