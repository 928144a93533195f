#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What a sender without rights gets from the running SMART service: code 234
// sent through the service manager, then the registry value "sysdata" read
// back as the monitor's service route reads it.
struct ServiceScanResult {
  std::string error;  // empty when the request and the read succeeded
  std::size_t length = 0;
  int diskCount = 0;
  std::vector<int> temps;
  std::vector<std::string> models;
};
ServiceScanResult ScanThroughService();
