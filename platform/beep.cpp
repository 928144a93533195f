// SPDX-License-Identifier: Apache-2.0
#include "platform/beep.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

std::function<void(unsigned)>& Handler() {
  static std::function<void(unsigned)> handler;
  return handler;
}

void ConsoleBeep() {
  const int fd = ::open("/dev/console", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  // 750 Hz for 200 ms: the tone's period in clock ticks and its length in ms.
  constexpr unsigned long kClock = 1193180;
  constexpr unsigned long kTone = (200ul << 16) | (kClock / 750);
  ::ioctl(fd, KDMKTONE, kTone);
  ::close(fd);
}

}  // namespace

void MessageBeep(unsigned type) {
  if (Handler()) {
    Handler()(type);
    return;
  }
  ConsoleBeep();
}

void SetBeepHandler(std::function<void(unsigned)> handler) {
  Handler() = std::move(handler);
}

}  // namespace platform
