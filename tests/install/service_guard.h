// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// The SMART service's record and process for a test on a temporary root.
// StopAndRemove (also run by the destructor) stops every service process the
// guard has seen, killing it by its id when it does not stop, and removes the
// record, so no test leaves a process behind, also when it fails.
class ServiceGuard {
 public:
  ServiceGuard() = default;
  ~ServiceGuard() { StopAndRemove(); }
  ServiceGuard(const ServiceGuard&) = delete;
  ServiceGuard& operator=(const ServiceGuard&) = delete;

  // Registers "corvanesvc" as its own program would, with the given image.
  void Register(const std::string& image);
  void RegisterAndStart(const std::string& image);

  // The record exists (possibly still being written or deleted).
  bool Registered() const;
  // The record is whole: the registration has written its last value.
  bool RegistrationDone() const;
  bool Running();

  void StopAndRemove();

 private:
  void Remember();
  std::vector<pid_t> pids_;
};
