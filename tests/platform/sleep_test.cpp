#include "platform/sleep.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

}  // namespace
