// SPDX-License-Identifier: Apache-2.0
#include "platform/sleep.h"

#include <sys/prctl.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/wake_lateness.h"

namespace platform {

namespace {

constexpr std::int64_t kNsPerS = 1'000'000'000;

std::function<void(unsigned)>& Handler() {
  static std::function<void(unsigned)> handler;
  return handler;
}

std::int64_t MonotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNsPerS + now.tv_nsec;
}

// Sleeps until the monotonic clock reads the given time. A signal cuts the
// sleep short; the next one goes on to the same instant, so neither the signal
// nor the kernel's lateness on each wake-up adds to the time slept.
void SleepUntilNs(std::int64_t wakeNs) {
  const timespec until{static_cast<time_t>(wakeNs / kNsPerS), static_cast<long>(wakeNs % kNsPerS)};
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace

void SleepMs(unsigned ms) {
  if (Handler()) {
    Handler()(ms);
    return;
  }
  SleepUntilNs(MonotonicNs() + std::int64_t{ms} * 1'000'000);
}

void SleepMsPrecise(unsigned ms) {
  if (Handler()) {
    Handler()(ms);
    return;
  }
  const std::int64_t deadline = MonotonicNs() + std::int64_t{ms} * 1'000'000;
  // The default slack (50 us) lets the kernel wake a thread that much later to
  // batch wake-ups. The thread keeps the least slack from its first precise
  // sleep on: its other timers lose only that batching, and each later sleep
  // costs no extra system call.
  thread_local const bool lowered = ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
  static_cast<void>(lowered);
  // Woken as much before the deadline as this thread's wake-ups have lately
  // come late, then the rest on the clock: a few microseconds of waiting
  // instead of the kernel's whole lateness added to every pause.
  thread_local WakeLateness lateness;
  const std::int64_t wake = deadline - lateness.LeadNs();
  SleepUntilNs(wake);
  std::int64_t now = MonotonicNs();
  lateness.Add(now - wake);
  while (now < deadline) now = MonotonicNs();
}

void SetSleepHandler(std::function<void(unsigned)> handler) {
  Handler() = std::move(handler);
}

}  // namespace platform
