// SPDX-License-Identifier: Apache-2.0
#include "smart/service_refresh.h"

#include <utility>

#include "smart/disk_access.h"

bool BeginServiceRefresh(std::function<void()> arrived) {
  return MonitorDisks().BeginRefresh(std::move(arrived));
}

bool ServiceRefreshInFlight() {
  return MonitorDisks().RefreshInFlight();
}

bool FinishServiceRefresh() {
  return MonitorDisks().FinishRefresh();
}

void DropServiceRefresh() {
  MonitorDisks().DropRefresh();
}
