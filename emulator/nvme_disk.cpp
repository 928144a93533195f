// SPDX-License-Identifier: Apache-2.0
#include "emulator/nvme_disk.h"

#include <algorithm>

#include "platform/nvme_passthrough.h"

namespace emulator {

namespace {

using platform::kNvmeHealthLogSize;
using platform::kNvmeIdentifySize;

constexpr std::size_t kPowerStates = 5;
constexpr std::uint8_t kFirstSleepingState = 3;
constexpr std::int32_t kZeroCelsiusInKelvin = 273;

// NVMe text: ASCII, blank-padded, first character first.
void PutText(std::array<std::uint8_t, kNvmeIdentifySize>& page, std::size_t offset, std::size_t length,
             const std::string& text) {
  for (std::size_t i = 0; i < length; ++i) page[offset + i] = i < text.size() ? text[i] : ' ';
}

// Whether the page's descriptor of a power state has its non-operational flag.
bool Sleeping(const std::array<std::uint8_t, kNvmeIdentifySize>& page, std::uint8_t state) {
  const std::size_t states = page[263] + 1u;
  return state < states && state < 32 && (page[2048 + 32 * state + 3] & 0x02) != 0;
}

}  // namespace

NvmeDisk::NvmeDisk(DiskConfig config) : EmulatedDisk(std::move(config)) {}

std::array<std::uint8_t, kNvmeIdentifySize> NvmeDisk::ControllerPage() const {
  std::array<std::uint8_t, kNvmeIdentifySize> page{};
  if (config_.controllerIdentify && config_.controllerIdentify->size() == page.size()) {
    std::copy(config_.controllerIdentify->begin(), config_.controllerIdentify->end(), page.begin());
    return page;
  }
  page[0] = 0x4D;  // PCI vendor id
  page[1] = 0x14;
  PutText(page, 4, 20, config_.serial);
  PutText(page, 24, 40, config_.model);
  PutText(page, 64, 8, config_.firmware);
  page[263] = kPowerStates - 1;                                                                     // NPSS
  for (std::size_t k = kFirstSleepingState; k < kPowerStates; ++k) page[2048 + 32 * k + 3] = 0x02;  // NOPS
  return page;
}

std::array<std::uint8_t, kNvmeHealthLogSize> NvmeDisk::HealthLogPage() const {
  if (config_.smartData) return *config_.smartData;
  std::array<std::uint8_t, kNvmeHealthLogSize> page{};
  if (config_.temperatureAttribute && !config_.temperatures.empty()) {
    const std::int32_t kelvin = TemperatureAt(reads_) + kZeroCelsiusInKelvin;
    page[1] = static_cast<std::uint8_t>(kelvin);
    page[2] = static_cast<std::uint8_t>(kelvin >> 8);
  }
  page[3] = 100;  // available spare, %
  page[4] = 10;   // its threshold
  return page;
}

platform::WinError NvmeDisk::NvmeAdmin(const platform::NvmeAdminCommand& command,
                                       platform::NvmeCompletion& completion) {
  if (!Present()) return platform::kErrorNotReady;
  Take();
  if (!platform::NvmeCommandPasses(command)) return platform::kErrorInvalidParameter;

  std::uint32_t result = 0;
  switch (command.opcode) {
    case platform::kNvmeAdminIdentify: {
      const auto page = ControllerPage();
      std::copy(page.begin(), page.end(), command.data.begin());
      break;
    }
    case platform::kNvmeAdminGetFeatures: {
      const auto& states = config_.powerStates;
      powerState_ = states.empty() ? 0 : states[std::min(powerQueries_, states.size() - 1)];
      ++powerQueries_;
      result = powerState_;
      break;
    }
    default: {  // the SMART / Health log
      if (!config_.smart) return platform::kErrorIoDevice;
      if (Sleeping(ControllerPage(), powerState_)) {
        ++wakes_;
        powerState_ = 0;
      }
      const auto page = HealthLogPage();
      std::copy(page.begin(), page.end(), command.data.begin());
      ++reads_;
      break;
    }
  }
  completion = platform::NvmeCompletion{result, command.data.size()};
  return platform::kErrorSuccess;
}

}  // namespace emulator
