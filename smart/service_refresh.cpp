#include "smart/service_refresh.h"

#include <system_error>
#include <thread>
#include <utility>

#include "smart/disklist.h"
#include "smart/smart_access.h"

namespace {

struct Flight {
  std::thread worker;
  bool inFlight = false;
  ServiceRefreshReply reply;  // written by the worker, read once it has been joined

  ~Flight() { Join(); }
  void Join() {
    if (worker.joinable()) worker.join();
  }
};

Flight& Current() {
  static Flight flight;
  return flight;
}

}  // namespace

bool BeginServiceRefresh(std::function<void()> arrived) {
  Flight& flight = Current();
  if (flight.inFlight || SmartRoute != SmartRouteKind::kService || DiskList.DriveCount == 0) return false;
  flight.Join();
  flight.reply = {};
  try {
    flight.worker = std::thread([&flight, exchange = ServiceRefreshExchange(), arrived = std::move(arrived)] {
      flight.reply = exchange();
      if (arrived) arrived();
    });
  } catch (const std::system_error&) {
    return false;  // no thread to be had: this tick goes without a refresh
  }
  flight.inFlight = true;
  return true;
}

bool ServiceRefreshInFlight() {
  return Current().inFlight;
}

bool FinishServiceRefresh() {
  Flight& flight = Current();
  if (!flight.inFlight) return false;
  flight.Join();
  flight.inFlight = false;
  // Moved out first: an error box's own event loop may begin the next one.
  const ServiceRefreshReply reply = std::move(flight.reply);
  return ApplyServiceRefresh(reply);
}

void DropServiceRefresh() {
  Flight& flight = Current();
  flight.Join();
  flight.inFlight = false;
  flight.reply = {};
}
