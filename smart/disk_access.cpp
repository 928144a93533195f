// SPDX-License-Identifier: Apache-2.0
#include "smart/disk_access.h"

#include <utility>

#include "smart/direct_route.h"
#include "smart/driver_route.h"
#include "smart/route_choice.h"

DiskAccess& MonitorDisks() {
  static DiskAccess disks;
  return disks;
}

bool DiskAccess::Take(std::unique_ptr<DiskRoute> route) {
  route_ = std::move(route);
  return route_ != nullptr;
}

bool DiskAccess::Init(const std::string& installDir) {
  Close();
  RouteChoice choice = ChooseRouteUntilService(installDir);
  if (!choice.askService) return Take(std::move(choice.route));
  const ServiceStatusReply status = AskServiceStatus(choice.service);
  return Take(ChooseByServiceStatus(std::move(choice.service), status, std::nullopt));
}

SmartStartStep DiskAccess::BeginStart(const std::string& installDir, std::function<void()> arrived) {
  // A start still out belongs to the run this one replaces.
  Close();
  RouteChoice choice = ChooseRouteUntilService(installDir);
  if (!choice.askService)
    return Take(std::move(choice.route)) ? SmartStartStep::kRoute : SmartStartStep::kNoRoute;
  std::function<ServiceStartReply()> exchange = ServiceStartExchange(std::move(choice.service));
  if (start_.Begin(exchange, std::move(arrived))) return SmartStartStep::kAsking;
  // No thread to be had: the service is asked here, as Init would.
  return ApplyStart(exchange()) ? SmartStartStep::kRoute : SmartStartStep::kNoRoute;
}

bool DiskAccess::ApplyStart(ServiceStartReply reply) {
  return Take(ChooseByServiceStatus(std::move(reply.service), reply.status, std::move(reply.scan)));
}

std::optional<bool> DiskAccess::FinishStart() {
  std::optional<ServiceStartReply> reply = start_.Take();
  if (!reply) return std::nullopt;
  return ApplyStart(std::move(*reply));
}

bool DiskAccess::Scan() {
  rows_.BeginScan();
  return route_ && route_->Scan(rows_);
}

bool DiskAccess::Refresh() {
  rows_.BeginRefresh();
  if (DiskList.DriveCount == 0 || !route_) return false;
  // A refresh already out on a worker is waited for and taken rather than
  // sending a second one.
  if (refresh_.InFlight()) return FinishRefresh();
  return route_->Refresh(rows_);
}

bool DiskAccess::BeginRefresh(std::function<void()> arrived) {
  if (refresh_.InFlight() || Route() != SmartRouteKind::kService || DiskList.DriveCount == 0) return false;
  // Without a thread to be had this tick goes without a refresh.
  return refresh_.Begin(static_cast<const ServiceRoute&>(*route_).RefreshExchange(), std::move(arrived));
}

bool DiskAccess::FinishRefresh() {
  const std::optional<ServiceRefreshReply> reply = refresh_.Take();
  return reply && ApplyServiceRefresh(*reply, rows_);
}

void DiskAccess::Close() {
  // A start-up or refresh out on a worker ends before the handle it was given goes.
  start_.Drop();
  refresh_.Drop();
  if (route_) route_->Close();
  route_.reset();
}

bool DiskAccess::ServiceHandleKept() const {
  return Route() == SmartRouteKind::kService && static_cast<const ServiceRoute&>(*route_).HandleKept();
}

bool DiskAccess::DriverHandleOpen() const {
  return Route() == SmartRouteKind::kDriver && static_cast<const DriverRoute&>(*route_).HandleOpen();
}

bool DiskAccess::DriveHandleOpen(std::size_t drive) const {
  return Route() == SmartRouteKind::kDirect && static_cast<const DirectRoute&>(*route_).DriveOpen(drive);
}
