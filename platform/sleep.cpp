#include "platform/sleep.h"

#include <sys/prctl.h>

#include <cerrno>
#include <ctime>

namespace platform {

namespace {

std::function<void(unsigned)>& Handler() {
  static std::function<void(unsigned)> handler;
  return handler;
}

}  // namespace

void SleepMs(unsigned ms) {
  if (Handler()) {
    Handler()(ms);
    return;
  }
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // A signal cuts nanosleep short; go on with what is left so the lower bound holds.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void SleepMsPrecise(unsigned ms) {
  // The default slack (50 us) lets the kernel wake a thread that much later to
  // batch wake-ups. The thread keeps the least slack from its first precise
  // sleep on: its other timers lose only that batching, and each later sleep
  // costs no extra system call.
  thread_local const bool lowered = ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
  static_cast<void>(lowered);
  SleepMs(ms);
}

void SetSleepHandler(std::function<void(unsigned ms)> handler) {
  Handler() = std::move(handler);
}

}  // namespace platform
