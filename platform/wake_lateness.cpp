// SPDX-License-Identifier: Apache-2.0
#include "platform/wake_lateness.h"

#include <algorithm>

namespace platform {

void WakeLateness::Add(std::int64_t latenessNs) {
  // A running mean over about the last eight wake-ups, each taken within the
  // bounds, so one wake-up far off moves the lead by an eighth of the bound at most.
  const std::int64_t sample = std::clamp<std::int64_t>(latenessNs, 0, kMaxLeadNs);
  leadNs_ += (sample - leadNs_) / 8;
}

}  // namespace platform
