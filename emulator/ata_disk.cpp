// SPDX-License-Identifier: Apache-2.0
#include "emulator/ata_disk.h"

#include <algorithm>

#include "platform/ata_passthrough.h"
#include "platform/device.h"

namespace emulator {

namespace {

constexpr std::size_t kPageSize = platform::kAtaBlockSize;

// ATA text: blank-padded, the first character of each pair in the high byte.
void PutAtaText(std::array<std::uint8_t, kPageSize>& page, std::size_t offset, std::size_t length,
                const std::string& text) {
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t c = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
    page[offset + (i ^ 1)] = c;
  }
}

void PutWord(std::array<std::uint8_t, kPageSize>& page, std::size_t word, std::uint16_t value) {
  page[2 * word] = static_cast<std::uint8_t>(value);
  page[2 * word + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The last byte makes all 512 add up to zero, as both pages require.
void PutChecksum(std::array<std::uint8_t, kPageSize>& page) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i + 1 < kPageSize; ++i) sum = static_cast<std::uint8_t>(sum + page[i]);
  page[kPageSize - 1] = static_cast<std::uint8_t>(-sum);
}

struct Attribute {
  std::uint8_t id;
  std::uint16_t flags;
  std::uint8_t value;
  std::uint8_t raw0;
};

void PutAttribute(std::array<std::uint8_t, kPageSize>& page, std::size_t entry, const Attribute& a) {
  const std::size_t at = 2 + entry * 12;
  page[at] = a.id;
  page[at + 1] = static_cast<std::uint8_t>(a.flags);
  page[at + 2] = static_cast<std::uint8_t>(a.flags >> 8);
  page[at + 3] = a.value;
  page[at + 4] = a.value;  // worst
  page[at + 5] = a.raw0;
}

}  // namespace

std::int8_t EmulatedDisk::TemperatureAt(std::size_t reads) const {
  return config_.temperatures[std::min(reads, config_.temperatures.size() - 1)];
}

platform::WinError EmulatedDisk::Ata(const platform::AtaCommand&, platform::AtaReturned&) {
  return platform::kErrorInvalidParameter;
}

platform::WinError EmulatedDisk::NvmeAdmin(const platform::NvmeAdminCommand&, platform::NvmeCompletion&) {
  return platform::kErrorInvalidParameter;
}

AtaDisk::AtaDisk(DiskConfig config) : EmulatedDisk(std::move(config)) {}

std::array<std::uint8_t, 512> AtaDisk::IdentifyPage() const {
  if (config_.identify) return *config_.identify;
  std::array<std::uint8_t, kPageSize> page{};
  PutWord(page, 0, 0x0040);  // fixed disk
  PutAtaText(page, 20, 20, config_.serial);
  PutAtaText(page, 46, 8, config_.firmware);
  PutAtaText(page, 54, 40, config_.model);
  PutWord(page, 82, config_.smart ? 0x0001 : 0x0000);  // SMART feature set supported
  PutWord(page, 85, config_.smart ? 0x0001 : 0x0000);  // and enabled
  page[510] = 0xA5;                                    // integrity word signature
  PutChecksum(page);
  return page;
}

std::array<std::uint8_t, 512> AtaDisk::SmartDataPage() const {
  if (config_.smartData) return *config_.smartData;
  std::array<std::uint8_t, kPageSize> page{};
  PutWord(page, 0, 0x0010);                     // data structure revision
  PutAttribute(page, 0, {1, 0x000F, 100, 0});   // raw read error rate
  PutAttribute(page, 1, {9, 0x0032, 99, 120});  // power-on hours
  if (config_.temperatureAttribute && !config_.temperatures.empty()) {
    const std::int8_t t = TemperatureAt(reads_);
    PutAttribute(page, 2,
                 {config_.temperatureId, 0x0022, static_cast<std::uint8_t>(100 - t / 2),
                  static_cast<std::uint8_t>(t)});
  }
  PutChecksum(page);
  return page;
}

platform::WinError AtaDisk::Ata(const platform::AtaCommand& command, platform::AtaReturned& returned) {
  if (!Present()) return platform::kErrorNotReady;
  Take();
  const std::optional<platform::AtaTaskFile> registers = platform::AtaPassingRegisters(command);
  if (!registers) return platform::kErrorInvalidParameter;

  std::optional<std::array<std::uint8_t, kPageSize>> page;
  if (registers->command == platform::kAtaIdentifyDevice) {
    page = IdentifyPage();
  } else if (!config_.smart) {
    return platform::kErrorIoDevice;
  } else if (registers->features == platform::kSmartReadDataFeature) {
    page = SmartDataPage();
    ++reads_;
  }

  if (page) {
    if (command.data.size() < kPageSize) return platform::kErrorInsufficientBuffer;
    std::copy(page->begin(), page->end(), command.data.begin());
  }
  returned = platform::AtaReturned{};
  return platform::kErrorSuccess;
}

}  // namespace emulator
