// SPDX-License-Identifier: Apache-2.0
// A service program for the boot tests: serves whatever name the service
// manager started it under and accepts no codes of its own.
#include <cstdlib>

#include "platform/service_dispatcher.h"

int main() {
  const char* name = std::getenv("CORVANE_SERVICE_NAME");
  platform::ServiceDefinition definition;
  definition.name = name != nullptr ? name : "";
  return platform::RunServiceDispatcher(definition) == platform::kErrorSuccess ? 0 : 1;
}
