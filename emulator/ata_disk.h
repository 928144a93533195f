#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/winerror.h"

// One emulated ATA disk as the disk driver's SMART requests see it.
namespace emulator {

struct DiskConfig {
  std::uint8_t drive = 0;  // N of "\\.\PhysicalDriveN"
  std::string model = "CORVANE EMULATED DISK";
  std::string serial = "EMU00000000";
  std::string firmware = "1.0";
  // Successive SMART READ DATA answers take these in turn; the last one stays.
  std::vector<std::int8_t> temperatures{35};
  bool smart = true;                         // false: SMART ENABLE and READ DATA are refused
  bool temperatureAttribute = true;          // false: no attribute 194 in the SMART data
  std::optional<std::uint32_t> vanishAfter;  // gone after this many commands
  // Replayed pages of a real disk; they replace the generated ones.
  std::optional<std::array<std::uint8_t, 512>> identify;
  std::optional<std::array<std::uint8_t, 512>> smartData;
};

class AtaDisk {
 public:
  explicit AtaDisk(DiskConfig config);

  const DiskConfig& config() const { return config_; }
  bool Present() const { return !config_.vanishAfter || commands_ < *config_.vanishAfter; }

  // Serves one SMART request (the records of smartcmd/sendcmd.h).
  platform::WinError IoControl(std::uint32_t code, std::span<const std::uint8_t> in,
                               std::span<std::uint8_t> out, std::uint32_t& returned);

  // The pages the disk answers (the SMART data of its next reading).
  std::array<std::uint8_t, 512> IdentifyPage() const;
  std::array<std::uint8_t, 512> SmartDataPage() const;

 private:
  DiskConfig config_;
  std::uint32_t commands_ = 0;
  std::size_t reads_ = 0;  // SMART READ DATA answers given
};

}  // namespace emulator
