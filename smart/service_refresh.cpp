#include "smart/service_refresh.h"

#include <optional>
#include <utility>

#include "smart/disklist.h"
#include "smart/service_flight.h"
#include "smart/smart_access.h"

namespace {

ServiceFlight<ServiceRefreshReply>& Current() {
  static ServiceFlight<ServiceRefreshReply> flight;
  return flight;
}

}  // namespace

bool BeginServiceRefresh(std::function<void()> arrived) {
  ServiceFlight<ServiceRefreshReply>& flight = Current();
  if (flight.InFlight() || SmartRoute != SmartRouteKind::kService || DiskList.DriveCount == 0) return false;
  // Without a thread to be had this tick goes without a refresh.
  return flight.Begin(ServiceRefreshExchange(), std::move(arrived));
}

bool ServiceRefreshInFlight() {
  return Current().InFlight();
}

bool FinishServiceRefresh() {
  const std::optional<ServiceRefreshReply> reply = Current().Take();
  return reply && ApplyServiceRefresh(*reply);
}

void DropServiceRefresh() {
  Current().Drop();
}
