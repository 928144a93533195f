// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace platform {

// How late the kernel wakes a sleeping thread after the time it asked for,
// learnt from the thread's own wake-ups: a precise sleep asks to be woken that
// much before its deadline and waits out what is left on the clock, so a
// steady lateness no longer lengthens every wait.
class WakeLateness {
 public:
  // The most a sleep wakes early: a machine whose wake-ups come later than this
  // pays the rest, and a burst of late wake-ups never turns into long waits on
  // the clock once the machine is quiet again.
  static constexpr std::int64_t kMaxLeadNs = 200'000;

  // How long before its deadline the next sleep should ask to be woken.
  std::int64_t LeadNs() const { return leadNs_; }

  // A wake-up came this long after the time asked (negative: before it).
  void Add(std::int64_t latenessNs);

 private:
  std::int64_t leadNs_ = 0;
};

}  // namespace platform
