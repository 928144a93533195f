// SPDX-License-Identifier: Apache-2.0
#include "hardware/bus_lock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/paths.h"
#include "settings/log.h"

namespace {

using Clock = std::chrono::steady_clock;

std::optional<Clock::time_point> BudgetEnd;

}  // namespace

BusWaitBudget::BusWaitBudget(unsigned ms) : outer_(!BudgetEnd) {
  if (outer_) BudgetEnd = Clock::now() + std::chrono::milliseconds(ms);
}

BusWaitBudget::~BusWaitBudget() {
  if (outer_) BudgetEnd.reset();
}

unsigned BusWaitMs() {
  if (!BudgetEnd) return kBusMutexTimeoutMs;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*BudgetEnd - Clock::now()).count();
  if (left <= 0) return 0;
  return left < kBusMutexTimeoutMs ? static_cast<unsigned>(left) : kBusMutexTimeoutMs;
}

void TellBusLockFailed(const platform::NamedMutex& mutex) {
  static std::atomic<bool> told{false};
  if (told.exchange(true)) return;
  const char* name = &mutex == &IsaMutex ? kIsaMutexName : kSmbusMutexName;
  const std::string why = mutex.IsOpen() ? std::string("another program held it too long")
                                         : "it cannot be made in " + platform::Root() +
                                               "/mutex (run \"corvane install\" as root)";
  const std::string text =
      std::string("The bus lock ") + name + " cannot be taken: " + why + "; chip access is skipped";
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
  LogAppend(text);
}
