// SPDX-License-Identifier: Apache-2.0
#include "platform/port_refusal.h"

#include <cstring>

namespace platform {

std::string ActiveLockdown(std::string_view lockdown) {
  const std::size_t open = lockdown.find('[');
  const std::size_t close = lockdown.find(']', open);
  if (open == std::string_view::npos || close == std::string_view::npos) return {};
  const std::string_view mode = lockdown.substr(open + 1, close - open - 1);
  return mode == "none" ? std::string() : std::string(mode);
}

std::string PortRefusalText(bool root, int err, std::string_view lockdown) {
  const std::string failed = std::string("iopl(3) failed (") + std::strerror(err) + ")";
  const std::string hwmon = "; the chips with kernel drivers are still read through hwmon";
  if (const std::string mode = ActiveLockdown(lockdown); !mode.empty()) {
    return failed + ": the kernel is locked down (" + mode +
           ", as under Secure Boot) and gives no process direct port access, not even root's" + hwmon;
  }
  if (root) {
    return failed +
           ": this process may not take the ports although it runs as root; it needs the capability "
           "CAP_SYS_RAWIO, which a container or a service's sandbox takes away" +
           hwmon;
  }
  return failed + ": direct port access needs root" + hwmon;
}

}  // namespace platform
