// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

// A small HTTP client for the tests and benchmarks of the metrics server,
// through libcurl.
struct HttpAnswer {
  long status = 0;  // 0: no answer (error says why)
  std::string body;
  std::string contentType;
  std::string allow;
  std::string error;
};

// One request with a fresh connection, given up after timeoutMs.
HttpAnswer HttpRequest(const std::string& url, const std::string& method = "GET", long timeoutMs = 5000);

// The text with every byte that is not unreserved percent-encoded, for a query string.
std::string UrlEncode(const std::string& text);
