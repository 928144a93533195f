// SPDX-License-Identifier: Apache-2.0
#include "corvane/connection_switch.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

// Through the toolkit's own environment calls: they hold the lock its threads
// take to read the environment.
ConnectionSwitch::ConnectionSwitch(const char* name, const char* value) : name_(name) {
  if (!qEnvironmentVariableIsSet(name)) set_ = qputenv(name, QByteArray(value));
}

ConnectionSwitch::~ConnectionSwitch() {
  if (set_) qunsetenv(name_);
}

bool ConnectThroughXWayland(const char* waylandDisplay, const char* sessionType, const char* xDisplay) {
  const auto given = [](const char* v) { return v != nullptr && *v != '\0'; };
  const bool wayland =
      given(waylandDisplay) || (given(sessionType) && std::strcmp(sessionType, "wayland") == 0);
  return wayland && given(xDisplay);
}
