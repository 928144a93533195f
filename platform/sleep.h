#pragma once

#include <functional>

namespace platform {
// Sleeps at least the given number of milliseconds.
void SleepMs(unsigned ms);
// The same, with the calling thread's timer slack at its least (from its first
// such sleep on), so that the wake-up comes as close to the end of the interval
// as the kernel can make it: for waits whose lower bound is also what they
// should last, such as the pause of an SMBus transaction.
void SleepMsPrecise(unsigned ms);

// Replaces the sleep for the rest of the process (a fuzzer lets no time pass
// for the fixed pauses of bus transactions); an empty function brings back
// the real one.
void SetSleepHandler(std::function<void(unsigned ms)> handler);
}  // namespace platform
