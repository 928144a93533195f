// SPDX-License-Identifier: Apache-2.0
#include "platform/sleep.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/wake_lateness.h"

namespace {

void Ignore(int) {}

// Signals arriving every half millisecond cut nanosleep short; the sleep must
// still last at least what was asked.
TEST(SleepTest, LastsAtLeastTheTimeAskedDespiteSignals) {
  struct sigaction sa {};
  sa.sa_handler = Ignore;  // no SA_RESTART: nanosleep returns EINTR
  struct sigaction old {};
  ASSERT_EQ(::sigaction(SIGALRM, &sa, &old), 0);
  itimerval timer{{0, 500}, {0, 500}};
  ASSERT_EQ(::setitimer(ITIMER_REAL, &timer, nullptr), 0);

  for (auto sleep : {&platform::SleepMs, &platform::SleepMsPrecise}) {
    for (unsigned ms : {1u, 3u, 20u}) {
      const auto start = std::chrono::steady_clock::now();
      sleep(ms);
      EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms)) << ms << " ms";
    }
  }

  itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &old, nullptr);
}

// A precise sleep leaves its thread with the least timer slack.
TEST(SleepTest, PreciseSleepLowersTheThreadsTimerSlack) {
  std::thread([] {
    ASSERT_EQ(::prctl(PR_SET_TIMERSLACK, 50000UL, 0UL, 0UL, 0UL), 0);  // a new thread inherits its creator's
    platform::SleepMsPrecise(1);
    EXPECT_EQ(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 1);
  }).join();
}

// The lead follows the wake-ups' lateness and stays within its bounds: a
// steady lateness is learnt, early wake-ups (negative lateness) ask for no
// lead, and a burst far beyond the bound neither leads by more than the bound
// nor keeps leading long once the wake-ups are prompt again.
TEST(SleepTest, WakeLeadFollowsTheLatenessWithinItsBounds) {
  using platform::WakeLateness;
  struct Case {
    const char* what;
    std::int64_t first, firstCount, then, thenCount;
    std::int64_t low, high;  // where the lead ends
  };
  const Case cases[] = {
      {"steady 60 us", 60'000, 100, 60'000, 0, 55'000, 60'000},
      {"early wake-ups", -30'000, 100, -30'000, 0, 0, 0},
      {"burst of 5 ms", 5'000'000, 100, 5'000'000, 0, WakeLateness::kMaxLeadNs * 9 / 10,
       WakeLateness::kMaxLeadNs},
      {"burst, then prompt", 5'000'000, 100, 10'000, 40, 10'000, 15'000},
  };
  for (const Case& c : cases) {
    WakeLateness lateness;
    for (int i = 0; i < c.firstCount; ++i) lateness.Add(c.first);
    for (int i = 0; i < c.thenCount; ++i) lateness.Add(c.then);
    EXPECT_GE(lateness.LeadNs(), c.low) << c.what;
    EXPECT_LE(lateness.LeadNs(), c.high) << c.what;
  }
}

}  // namespace
