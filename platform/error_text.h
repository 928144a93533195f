// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/winerror.h"

namespace platform {

// An error number as a person reads it: what failed in words, the number
// after it ("access denied (error 5)"); a number without words is "error N".
std::string ErrorText(WinError err);

}  // namespace platform
