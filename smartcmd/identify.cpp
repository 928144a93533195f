// SPDX-License-Identifier: Apache-2.0
#include "smartcmd/identify.h"

#include <array>

namespace {

struct TextField {
  std::size_t offset;  // first data byte
  std::size_t length;  // bytes, an even number
};
constexpr TextField kModelField{54, 40};
constexpr TextField kSerialField{20, 20};
constexpr TextField kFirmwareField{46, 8};

constexpr std::size_t kEntryStart = 2;
constexpr std::size_t kEntrySize = 12;
constexpr std::size_t kEntryCount = 42;
constexpr std::size_t kRawLowByte = 5;
// The drive's temperature; Airflow_Temperature_Cel where a drive has no 194
// (many SSDs, QEMU's disks), tried second as the kernel's drivetemp does.
constexpr std::uint8_t kTemperatureIds[] = {194, 190};
static_assert(kEntryStart + kEntryCount * kEntrySize == 506);

std::string ReadTextField(std::span<const std::uint8_t, kSmartDataSize> data, TextField field) {
  std::string text(field.length, '\0');
  for (std::size_t i = 0; i + 1 < field.length; i += 2) {
    text[i] = static_cast<char>(data[field.offset + i + 1]);
    text[i + 1] = static_cast<char>(data[field.offset + i]);
  }
  const std::size_t end = text.find_last_not_of(' ');
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

}  // namespace

IdentifyStrings ReadIdentifyStrings(std::span<const std::uint8_t, kSmartDataSize> identify) {
  return {ReadTextField(identify, kModelField), ReadTextField(identify, kSerialField),
          ReadTextField(identify, kFirmwareField)};
}

std::optional<std::int32_t> FindTemperature(std::span<const std::uint8_t, kSmartDataSize> smart) {
  for (const std::uint8_t id : kTemperatureIds) {
    for (std::size_t entry = 0; entry < kEntryCount; ++entry) {
      const std::size_t at = kEntryStart + entry * kEntrySize;
      if (smart[at] == id) return static_cast<std::int8_t>(smart[at + kRawLowByte]);
    }
  }
  return std::nullopt;
}
