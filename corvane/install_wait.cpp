// SPDX-License-Identifier: Apache-2.0
#include "corvane/install_wait.h"

#include <utility>

#include "platform/sleep.h"

namespace {

std::function<void(unsigned)>& Wait() {
  static std::function<void(unsigned)> wait;
  return wait;
}

}  // namespace

void InstallWait(unsigned ms) {
  if (Wait()) {
    Wait()(ms);
  } else {
    platform::SleepMs(ms);
  }
}

void SetInstallWait(std::function<void(unsigned ms)> wait) {
  Wait() = std::move(wait);
}

bool InstallWaitReplaced() {
  return static_cast<bool>(Wait());
}
