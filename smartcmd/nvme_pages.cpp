// SPDX-License-Identifier: Apache-2.0
#include "smartcmd/nvme_pages.h"

#include <algorithm>

namespace {

constexpr std::size_t kSerialOffset = 4;
constexpr std::size_t kSerialLength = 20;
constexpr std::size_t kModelOffset = 24;
constexpr std::size_t kModelLength = 40;
constexpr std::size_t kFirmwareOffset = 64;
constexpr std::size_t kFirmwareLength = 8;
constexpr std::size_t kPowerStateCountOffset = 263;  // NPSS: states supported less one
constexpr std::size_t kPowerDescriptorsOffset = 2048;
constexpr std::size_t kPowerDescriptorSize = 32;
constexpr std::size_t kPowerDescriptorFlags = 3;
constexpr std::uint8_t kNonOperational = 0x02;
static_assert(kPowerDescriptorsOffset + 32 * kPowerDescriptorSize <= kNvmeIdentifySize);

constexpr std::int32_t kZeroCelsiusInKelvin = 273;
constexpr std::int32_t kHottestCelsius = 255;

std::string Field(std::span<const std::uint8_t, kNvmeIdentifySize> page, std::size_t offset,
                  std::size_t length) {
  return DeviceText(std::string_view(reinterpret_cast<const char*>(page.data() + offset), length));
}

}  // namespace

std::string DeviceText(std::string_view raw) {
  const std::size_t end = raw.find_last_not_of(std::string_view(" \0\n\r", 4));
  std::string text(raw.substr(0, end == std::string_view::npos ? 0 : end + 1));
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return {};
  }
  return text;
}

NvmeControllerIdentity ReadControllerIdentity(std::span<const std::uint8_t, kNvmeIdentifySize> page) {
  NvmeControllerIdentity identity;
  identity.texts.serial = Field(page, kSerialOffset, kSerialLength);
  identity.texts.model = Field(page, kModelOffset, kModelLength);
  identity.texts.firmware = Field(page, kFirmwareOffset, kFirmwareLength);
  const std::size_t states = std::min<std::size_t>(page[kPowerStateCountOffset] + 1u, 32);
  for (std::size_t k = 0; k < states; ++k) {
    const std::size_t flags = kPowerDescriptorsOffset + k * kPowerDescriptorSize + kPowerDescriptorFlags;
    if (page[flags] & kNonOperational) identity.sleepingStates |= 1u << k;
  }
  return identity;
}

std::optional<std::int32_t> ReadCompositeTemperature(std::span<const std::uint8_t, kNvmeHealthLogSize> log) {
  const std::int32_t kelvin = log[1] | (log[2] << 8);
  if (kelvin == 0 || kelvin - kZeroCelsiusInKelvin > kHottestCelsius) return std::nullopt;
  return kelvin - kZeroCelsiusInKelvin;
}
