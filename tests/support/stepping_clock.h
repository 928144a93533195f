// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <chrono>

// A clock for code that takes its clock as a function: each reading lies a
// fixed step after the one before, so a bounded wait measured by it passes in
// a few readings instead of in real time. It starts at the steady clock's
// present; Restart() puts it there again.
class SteppingClock {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kStep{400};

  static Clock::time_point Now() { return Clock::time_point(Clock::duration(ticks_ += Step())); }
  static void Restart() { ticks_ = Clock::now().time_since_epoch().count(); }

 private:
  static constexpr Clock::rep Step() { return std::chrono::duration_cast<Clock::duration>(kStep).count(); }
  static inline std::atomic<Clock::rep> ticks_{Clock::now().time_since_epoch().count()};
};
