#include "corvane/connection_switch.h"

#include <QByteArray>
#include <QtGlobal>

// Through the toolkit's own environment calls: they hold the lock its threads
// take to read the environment.
ConnectionSwitch::ConnectionSwitch(const char* name, const char* value) : name_(name) {
  if (!qEnvironmentVariableIsSet(name)) set_ = qputenv(name, QByteArray(value));
}

ConnectionSwitch::~ConnectionSwitch() {
  if (set_) qunsetenv(name_);
}
