#include "smart/service_start.h"

#include <utility>

#include "smart/service_flight.h"
#include "smart/smart_access.h"

namespace {

ServiceFlight<ServiceStartReply>& Current() {
  static ServiceFlight<ServiceStartReply> flight;
  return flight;
}

}  // namespace

SmartStartStep BeginSmartStart(const std::string& installDir, std::function<void()> arrived) {
  // A start still out belongs to the run InitSmart replaces.
  DropSmartStart();
  bool route = false;
  std::function<ServiceStartReply()> exchange = BeginInitSmart(installDir, route);
  if (!exchange) return route ? SmartStartStep::kRoute : SmartStartStep::kNoRoute;
  if (Current().Begin(exchange, std::move(arrived))) return SmartStartStep::kAsking;
  // No thread to be had: the service is asked here, as InitSmart would.
  return ApplyServiceStart(exchange()) ? SmartStartStep::kRoute : SmartStartStep::kNoRoute;
}

bool SmartStartInFlight() {
  return Current().InFlight();
}

std::optional<bool> FinishSmartStart() {
  std::optional<ServiceStartReply> reply = Current().Take();
  if (!reply) return std::nullopt;
  return ApplyServiceStart(std::move(*reply));
}

void DropSmartStart() {
  Current().Drop();
}
