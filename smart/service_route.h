// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/service_manager.h"
#include "platform/winerror.h"
#include "smart/disk_route.h"

// The service route: the SMART service corvanesvc reads the disks on request
// (codes 234 and 235) and hands its record over, or leaves it in the registry
// value "sysdata" (smart/service_record.h). Its exchanges may run on another
// thread (smart/service_flight.h): each works on its own copy of the service
// handle and touches nothing else; their replies are taken on the owner's.

struct ServiceStatusReply {
  bool answered = false;  // the status query succeeded
  platform::WinError error = platform::kErrorSuccess;
  std::uint32_t state = 0;
};
struct ServiceScanReply {
  bool answered = false;  // the service took the scan and replied in time
  platform::WinError error = platform::kErrorSuccess;
  std::vector<std::uint8_t> answer;  // the bytes it handed over; empty: the registry value holds them
};
struct ServiceStartReply {
  platform::ServiceHandle service;  // the handle the exchange asked through
  ServiceStatusReply status;
  ServiceScanReply scan;  // asked only of a running service
};
struct ServiceRefreshReply {
  bool answered = false;             // the service took the request and replied in time
  std::vector<std::uint8_t> answer;  // the bytes it handed over; empty: the registry value holds them
};

// The status query (up to 2 seconds), on any thread; the last error carried back.
ServiceStatusReply AskServiceStatus(platform::ServiceHandle& service);
// The start's exchange through an opened service: its status, then, while it
// runs, its scan (up to 5 seconds).
std::function<ServiceStartReply()> ServiceStartExchange(platform::ServiceHandle service);
// A refresh's answer into DiskList (the error box for a value refused), as a
// refresh on the owner's thread takes it.
bool ApplyServiceRefresh(const ServiceRefreshReply& reply, DiskRows& rows);

class ServiceRoute final : public DiskRoute {
 public:
  // Over a running service's handle, with the scan the start's exchange
  // already asked of it, if any: the first Scan takes that answer.
  explicit ServiceRoute(platform::ServiceHandle service, std::optional<ServiceScanReply> heldScan = {});

  SmartRouteKind Kind() const override { return SmartRouteKind::kService; }
  bool Scan(DiskRows& rows) override;
  bool Refresh(DiskRows& rows) override;
  void Close() override;

  // The refresh's exchange: it sends code 235 through its own copy of the
  // kept handle and waits for the answer (up to a second, and 0.1 s more for
  // the registry value), so it may run on any thread.
  std::function<ServiceRefreshReply()> RefreshExchange() const;
  bool HandleKept() const { return service_.IsOpen(); }

 private:
  platform::ServiceHandle service_;
  std::optional<ServiceScanReply> heldScan_;
};
