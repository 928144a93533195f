// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

// The fixed waits of the driver and service installation (1000 and 3000 ms).
// They block the calling thread; tests put in a wait of their own.
void InstallWait(unsigned ms);

// Replaces the wait; an empty function brings back the real sleep.
void SetInstallWait(std::function<void(unsigned ms)> wait);
// Whether a test has put in a wait of its own.
bool InstallWaitReplaced();
