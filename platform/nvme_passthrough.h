// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "platform/disk_command.h"
#include "platform/winerror.h"

// The pieces of an NVMe admin pass-through request that do not touch a device.
// The real disk backend sends the commands with NVME_IOCTL_ADMIN_CMD on the
// controller's character device.
namespace platform {

// What sends an admin command to a controller: the ioctl on the real machine.
class NvmeTransport {
 public:
  virtual ~NvmeTransport() = default;
  // Sends one command; a command with data fills its data (its whole length).
  // result receives dword 0 of the completion. An error when the command failed.
  virtual WinError Send(const NvmeAdminCommand& command, std::uint32_t& result) = 0;
};

// Sends one admin command over the transport, as the machine's own drives
// take them. Only IDENTIFY CONTROLLER (4096 bytes), GET FEATURES Power
// Management (no data) and the global SMART / Health log (512 bytes) pass;
// every other command is refused (kErrorInvalidParameter) before it reaches
// the drive.
WinError ServeNvmeCommand(NvmeTransport& transport, const NvmeAdminCommand& command,
                          NvmeCompletion& completion);
// Whether a command is one of the three that pass, each field and the data length its own.
bool NvmeCommandPasses(const NvmeAdminCommand& command);

}  // namespace platform
