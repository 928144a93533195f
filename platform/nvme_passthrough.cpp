// SPDX-License-Identifier: Apache-2.0
#include "platform/nvme_passthrough.h"

namespace platform {

bool NvmeCommandPasses(const NvmeAdminCommand& c) {
  switch (c.opcode) {
    case kNvmeAdminIdentify:
      return c.nsid == 0 && c.cdw10 == kNvmeCnsController && c.cdw11 == 0 &&
             c.data.size() == kNvmeIdentifySize;
    case kNvmeAdminGetFeatures:
      return c.nsid == 0 && c.cdw10 == kNvmeFeaturePowerManagement && c.cdw11 == 0 && c.data.empty();
    case kNvmeAdminGetLogPage:
      return c.nsid == kNvmeGlobalNamespace && c.cdw10 == kNvmeHealthLogCdw10 && c.cdw11 == 0 &&
             c.data.size() == kNvmeHealthLogSize;
    default:
      return false;
  }
}

WinError ServeNvmeCommand(NvmeTransport& transport, const NvmeAdminCommand& command,
                          NvmeCompletion& completion) {
  if (!NvmeCommandPasses(command)) return kErrorInvalidParameter;  // nothing else reaches the drive
  std::uint32_t result = 0;
  if (const WinError err = transport.Send(command, result); err != kErrorSuccess) return err;
  completion = NvmeCompletion{result, command.data.size()};
  return kErrorSuccess;
}

}  // namespace platform
