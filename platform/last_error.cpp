// SPDX-License-Identifier: Apache-2.0
#include "platform/last_error.h"

namespace platform {

namespace {
thread_local WinError lastError = kErrorSuccess;
}

WinError GetLastError() {
  return lastError;
}
void SetLastError(WinError err) {
  lastError = err;
}

}  // namespace platform
