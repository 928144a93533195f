// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

// The platform's default beep (MessageBeep). The real one sounds the console
// speaker when the process may use it and is silent otherwise.
namespace platform {

void MessageBeep(unsigned type);
// Replaces the sound (tests count beeps); an empty function brings back the real one.
void SetBeepHandler(std::function<void(unsigned type)> handler);

}  // namespace platform
