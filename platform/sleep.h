// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

namespace platform {
// Sleeps at least the given number of milliseconds.
void SleepMs(unsigned ms);
// The same, to within a few microseconds: with the calling thread's timer
// slack at its least (from its first such sleep on), woken a little before
// the end by what its wake-ups have lately come late, and the rest waited out
// on the clock. For waits whose lower bound is also what they should last,
// such as the pause of an SMBus transaction.
void SleepMsPrecise(unsigned ms);

// Replaces the sleep for the rest of the process (a fuzzer lets no time pass
// for the fixed pauses of bus transactions); an empty function brings back
// the real one.
void SetSleepHandler(std::function<void(unsigned ms)> handler);
}  // namespace platform
