#pragma once

// Sleeps at least the given number of milliseconds.
namespace platform {
void SleepMs(unsigned ms);
}
