// SPDX-License-Identifier: Apache-2.0
#include "smart/service_start.h"

#include <utility>

SmartStartStep BeginSmartStart(const std::string& installDir, std::function<void()> arrived) {
  return MonitorDisks().BeginStart(installDir, std::move(arrived));
}

bool SmartStartInFlight() {
  return MonitorDisks().StartInFlight();
}

std::optional<bool> FinishSmartStart() {
  return MonitorDisks().FinishStart();
}

void DropSmartStart() {
  MonitorDisks().DropStart();
}
