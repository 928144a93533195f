// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// What the service manager asks of systemd when systemd runs the machine: the
// state of a unit file and of a unit, and enabling, disabling, starting and
// stopping units. The machine's backend speaks systemd's D-Bus API (sd-bus);
// tests put one of their own in its place.
namespace platform {

class SystemdUnits {
 public:
  virtual ~SystemdUnits() = default;
  // systemd is the machine's init system (/run/systemd/system exists).
  virtual bool Runs() = 0;
  // "enabled", "disabled", "static", "masked", …; empty when no such unit file.
  virtual std::string UnitFileState(std::string_view unit) = 0;
  // "active", "inactive", "activating", "deactivating", "failed", …; empty when unknown.
  virtual std::string ActiveState(std::string_view unit) = 0;
  // The main process of a service unit; 0 when none.
  virtual std::uint32_t MainPid(std::string_view unit) = 0;
  virtual std::string Description(std::string_view unit) = 0;
  // Each true when systemd did it (a start or stop: once the job has ended).
  virtual bool Enable(std::string_view unit) = 0;
  virtual bool Disable(std::string_view unit) = 0;
  virtual bool Start(std::string_view unit) = 0;
  virtual bool Stop(std::string_view unit) = 0;
};

// The backend in use: the machine's unless a test set another.
SystemdUnits& Systemd();
// Replaces the backend for the rest of the process (nullptr: the machine's again).
void SetSystemdUnits(std::unique_ptr<SystemdUnits> units);

}  // namespace platform
