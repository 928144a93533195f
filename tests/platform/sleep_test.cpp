#include "platform/sleep.h"

#include <signal.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <chrono>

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

  for (unsigned ms : {1u, 3u, 20u}) {
    const auto start = std::chrono::steady_clock::now();
    platform::SleepMs(ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms)) << ms << " ms";
  }

  itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &old, nullptr);
}

}  // namespace
