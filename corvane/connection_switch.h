#pragma once

// A variable of the environment that the monitor sets for its own connection
// to the display: set when the user has not set it, and taken back when the
// switch ends, so the programs the monitor starts later (the browser the
// about box opens) get the user's environment. A value the user set is left
// as it is, both ways.
class ConnectionSwitch {
 public:
  ConnectionSwitch(const char* name, const char* value);
  ~ConnectionSwitch();
  ConnectionSwitch(const ConnectionSwitch&) = delete;
  ConnectionSwitch& operator=(const ConnectionSwitch&) = delete;

 private:
  const char* name_;
  bool set_ = false;
};
