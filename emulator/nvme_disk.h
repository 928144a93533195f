// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "emulator/ata_disk.h"
#include "platform/disk_command.h"

// One emulated NVMe drive as the admin pass-through sees it: IDENTIFY
// CONTROLLER, the current power state and the SMART / Health log. Its power
// states 0 … 4 are those of a usual client drive: 0–2 operational, 3 and 4
// non-operational. Reading the log in a non-operational state wakes the drive
// (back to state 0), as a real one may; wakes() counts those.
namespace emulator {

class NvmeDisk final : public EmulatedDisk {
 public:
  explicit NvmeDisk(DiskConfig config);

  platform::WinError NvmeAdmin(const platform::NvmeAdminCommand& command,
                               platform::NvmeCompletion& completion) override;

  std::array<std::uint8_t, platform::kNvmeIdentifySize> ControllerPage() const;
  std::array<std::uint8_t, platform::kNvmeHealthLogSize> HealthLogPage() const;  // of the next reading
  std::uint32_t wakes() const { return wakes_; }

 private:
  std::size_t reads_ = 0;         // log pages given
  std::size_t powerQueries_ = 0;  // power states answered
  std::uint8_t powerState_ = 0;
  std::uint32_t wakes_ = 0;
};

}  // namespace emulator
