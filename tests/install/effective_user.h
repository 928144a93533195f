// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

// Runs the rest of a scope as the unprivileged user "nobody" (effective ids
// only, so the test process gets its rights back at the end of the scope).
// Does nothing when the test does not run as root.
class EffectiveUser {
 public:
  EffectiveUser() {
    if (::geteuid() != 0) return;
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
    if (::setegid(gid) != 0) return;
    if (::seteuid(uid) != 0) {
      [[maybe_unused]] const int back = ::setegid(0);
      return;
    }
    dropped_ = true;
  }
  ~EffectiveUser() {
    if (!dropped_) return;
    [[maybe_unused]] const int u = ::seteuid(0);
    [[maybe_unused]] const int g = ::setegid(0);
  }
  EffectiveUser(const EffectiveUser&) = delete;
  EffectiveUser& operator=(const EffectiveUser&) = delete;

  // True when the scope runs without root rights.
  bool Dropped() const { return dropped_ || ::geteuid() != 0; }

 private:
  bool dropped_ = false;
};
