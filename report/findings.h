// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>

// What corvane-report says on stderr when the start-up found no monitoring
// chip: what it did find, and what would bring chips (and disks, when it found
// none). A machine without a chip but with disks (a NAS, a server, a virtual
// machine) is no error: its disks are shown. root is never told to run as
// root: the kernel refused it the ports for a reason said before.
std::string NoChipFinding(bool portsGranted, std::size_t disks, bool root);
