// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/winerror.h"

// The calling thread's last error, as the Windows calls leave it: every
// platform call that reports failure with a boolean sets it first.
namespace platform {

WinError GetLastError();
void SetLastError(WinError err);

}  // namespace platform
