#include "platform/sleep.h"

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

void SetSleepHandler(std::function<void(unsigned ms)> handler) {
  Handler() = std::move(handler);
}

}  // namespace platform
