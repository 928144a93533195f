#include "hardware/bus_lock.h"

#include <chrono>
#include <optional>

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
