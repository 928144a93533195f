// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/winerror.h"

// One emulated ATA disk as the ATA commands of the SMART code see it.
namespace emulator {

struct DiskConfig {
  std::uint8_t drive = 0;  // N of "\\.\PhysicalDriveN"
  platform::DiskBus bus = platform::DiskBus::kAta;
  std::string model = "CORVANE EMULATED DISK";
  std::string serial = "EMU00000000";
  std::string firmware = "1.0";
  // Successive SMART READ DATA answers take these in turn; the last one stays.
  std::vector<std::int8_t> temperatures{35};
  bool smart = true;                         // false: SMART ENABLE and READ DATA are refused
  bool temperatureAttribute = true;          // false: no temperature attribute in the SMART data
  std::uint8_t temperatureId = 194;          // the attribute that holds it: 194, or 190 as many SSDs have
  std::optional<std::uint32_t> vanishAfter;  // gone after this many commands
  // Replayed pages of a real disk; they replace the generated ones. An NVMe
  // drive's SMART / Health log is its smartData.
  std::optional<std::array<std::uint8_t, 512>> identify;
  std::optional<std::array<std::uint8_t, 512>> smartData;
  std::optional<std::vector<std::uint8_t>> controllerIdentify;  // NVMe IDENTIFY CONTROLLER, 4096 bytes
  // NVMe: successive power state queries take these in turn; the last one stays.
  std::vector<std::uint8_t> powerStates{0};
  // The temperature the kernel's hwmon device of the disk reports, in °C.
  std::optional<std::int32_t> kernelTemperature;
};

// A disk of the board, whatever its bus.
class EmulatedDisk {
 public:
  explicit EmulatedDisk(DiskConfig config) : config_(std::move(config)) {}
  virtual ~EmulatedDisk() = default;

  const DiskConfig& config() const { return config_; }
  bool Present() const { return !config_.vanishAfter || commands_ < *config_.vanishAfter; }

  // The command set the disk speaks; the driver knows it without asking the disk.
  platform::DiskBus Bus() const { return config_.bus; }
  // Serves one command of the disk's command set; one of the other set is refused.
  virtual platform::WinError Ata(const platform::AtaCommand& command, platform::AtaReturned& returned);
  virtual platform::WinError NvmeAdmin(const platform::NvmeAdminCommand& command,
                                       platform::NvmeCompletion& completion);

 protected:
  // Counts one request that reaches the disk.
  void Take() { ++commands_; }
  // The temperature of the reads-th reading.
  std::int8_t TemperatureAt(std::size_t reads) const;

  DiskConfig config_;
  std::uint32_t commands_ = 0;
};

class AtaDisk final : public EmulatedDisk {
 public:
  explicit AtaDisk(DiskConfig config);

  // Serves SMART ENABLE OPERATIONS, IDENTIFY DEVICE and SMART READ DATA.
  platform::WinError Ata(const platform::AtaCommand& command, platform::AtaReturned& returned) override;

  // The pages the disk answers (the SMART data of its next reading).
  std::array<std::uint8_t, 512> IdentifyPage() const;
  std::array<std::uint8_t, 512> SmartDataPage() const;

 private:
  std::size_t reads_ = 0;  // SMART READ DATA answers given
};

}  // namespace emulator
