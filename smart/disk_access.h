// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "smart/disk_route.h"
#include "smart/disk_rows.h"
#include "smart/service_flight.h"
#include "smart/service_route.h"

// How a start of the disk access went (BeginStart).
enum class SmartStartStep : std::uint8_t {
  kNoRoute,  // no route was found: nothing is out
  kRoute,    // a route was chosen without the service: Scan next, as usual
  kAsking,   // the service is being asked on a worker; `arrived` runs there once it has answered
};

// The owner of the monitor's disk access: the route chosen for the run with
// its handles, the rows it writes, and the workers that wait for the SMART
// service off the owner's thread. Every call comes from the owner's thread;
// only the `arrived` callbacks run on a worker.
class DiskAccess {
 public:
  DiskAccess() = default;
  DiskAccess(const DiskAccess&) = delete;
  DiskAccess& operator=(const DiskAccess&) = delete;
  ~DiskAccess() = default;

  // Closes what was held, then chooses the route; true when one is usable.
  bool Init(const std::string& installDir);
  // Init with the service's status query and first scan on a worker.
  SmartStartStep BeginStart(const std::string& installDir, std::function<void()> arrived);
  bool StartInFlight() const { return start_.InFlight(); }
  // Takes the start's answers into the route (Init's result); none when no start is out.
  std::optional<bool> FinishStart();
  void DropStart() { start_.Drop(); }

  bool Scan();
  bool Refresh();
  // The service route's refresh with the exchange on a worker.
  bool BeginRefresh(std::function<void()> arrived);
  bool RefreshInFlight() const { return refresh_.InFlight(); }
  bool FinishRefresh();
  void DropRefresh() { refresh_.Drop(); }

  // Ends the workers, then releases the route and its handles.
  void Close();

  SmartRouteKind Route() const { return route_ ? route_->Kind() : SmartRouteKind::kNone; }
  DiskRows& Rows() { return rows_; }

  // The handles kept, for the window's shutdown and for tests.
  bool ServiceHandleKept() const;
  bool DriverHandleOpen() const;
  bool DriveHandleOpen(std::size_t drive) const;

 private:
  bool Take(std::unique_ptr<DiskRoute> route);
  bool ApplyStart(ServiceStartReply reply);

  std::unique_ptr<DiskRoute> route_;
  DiskRows rows_;
  // Declared after the route: a worker still out ends before the route goes.
  ServiceFlight<ServiceStartReply> start_;
  ServiceFlight<ServiceRefreshReply> refresh_;
};

// The monitor's disk access, one per process.
DiskAccess& MonitorDisks();
