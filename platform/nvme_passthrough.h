#pragma once

#include <cstdint>
#include <span>

#include "platform/winerror.h"

// The pieces of an NVMe admin pass-through request that do not touch a device.
// The real disk backend sends the commands with NVME_IOCTL_ADMIN_CMD on the
// controller's character device.
namespace platform {

// One admin command as the kernel's pass-through takes it.
struct NvmeAdminCommand {
  std::uint8_t opcode = 0;
  std::uint32_t nsid = 0;
  std::uint32_t cdw10 = 0;
  std::uint32_t cdw11 = 0;
};

// What sends an admin command to a controller: the ioctl on the real machine.
class NvmeTransport {
 public:
  virtual ~NvmeTransport() = default;
  // Sends one command; a command with data fills data (its whole length).
  // result receives dword 0 of the completion. An error when the command failed.
  virtual WinError Send(const NvmeAdminCommand& command, std::span<std::uint8_t> data,
                        std::uint32_t& result) = 0;
};

// Serves one request of the NVMe admin record (smartcmd/nvme_admin.h) over
// the transport. Only IDENTIFY CONTROLLER, GET FEATURES Power Management and
// the SMART / Health log pass; every other request is refused before it
// reaches the drive.
WinError ServeNvmeRequest(NvmeTransport& transport, std::uint32_t code, std::span<const std::uint8_t> in,
                          std::span<std::uint8_t> out, std::uint32_t& returned);

}  // namespace platform
