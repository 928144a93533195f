// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

// Why the kernel refused this process the I/O ports (iopl failed with err), in
// words a person can act on. Root is refused too: under the kernel's lockdown
// (Debian's kernels lock down when booted with Secure Boot), and in a process
// without CAP_SYS_RAWIO (a container, a sandboxed service). lockdown is the
// text of securityfs' lockdown file ("none [integrity] confidentiality"), empty
// when there is none.
namespace platform {

std::string PortRefusalText(bool root, int err, std::string_view lockdown);

// The active lockdown mode in that text ("integrity"), or "" for none.
std::string ActiveLockdown(std::string_view lockdown);

}  // namespace platform
