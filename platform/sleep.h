#pragma once

#include <functional>

// Sleeps at least the given number of milliseconds.
namespace platform {
void SleepMs(unsigned ms);

// Replaces the sleep for the rest of the process (a fuzzer lets no time pass
// for the fixed pauses of bus transactions); an empty function brings back
// the real one.
void SetSleepHandler(std::function<void(unsigned ms)> handler);
}  // namespace platform
