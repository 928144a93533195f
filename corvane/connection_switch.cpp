#include "corvane/connection_switch.h"

#include <cstdlib>

ConnectionSwitch::ConnectionSwitch(const char* name, const char* value) : name_(name) {
  if (std::getenv(name) == nullptr) set_ = ::setenv(name, value, 1) == 0;
}

ConnectionSwitch::~ConnectionSwitch() {
  if (set_) ::unsetenv(name_);
}
