// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "platform/registry_places.h"

// The sysdata record: the disks found, their temperatures and texts, which of
// them are NVMe drives, and their drive numbers. 612 bytes, packed, little-endian. The service writes it to
// the registry value "sysdata"; the monitor's DiskList has the same layout.
//
// Every disk that identified itself is listed. One that reports no
// temperature (an ATA disk with neither attribute 194 nor 190, a refused
// SMART READ DATA, an NVMe drive asleep at the scan) holds kNoDiskTemperature
// in DiskTemp until a reading comes; the value travels in both lengths of the
// registry value, so a refresh through the service carries it as well.

inline constexpr std::size_t kMaxDisks = 8;

// DiskTemp of a listed disk that has given no temperature: no reading of a
// disk comes near it (ATA gives -128..127, NVMe a few hundred at most).
inline constexpr std::int32_t kNoDiskTemperature = std::numeric_limits<std::int32_t>::min();
inline constexpr bool HasDiskTemperature(std::int32_t temp) {
  return temp != kNoDiskTemperature;
}

// A length byte followed by N characters. Characters after the length keep
// whatever was there before, as in the record on disk.
template <std::size_t N>
struct CountedText {
  std::uint8_t length = 0;
  std::array<std::uint8_t, N> chars{};

  // Stores at most N characters of text; those after it stay as they were.
  void Set(std::string_view text) {
    const std::size_t n = text.size() < N ? text.size() : N;
    for (std::size_t i = 0; i < n; ++i) chars[i] = static_cast<std::uint8_t>(text[i]);
    length = static_cast<std::uint8_t>(n);
  }
  // The text; a length byte above N (a damaged record) reads as N.
  std::string Text() const {
    const std::size_t n = length < N ? length : N;
    return std::string(reinterpret_cast<const char*>(chars.data()), n);
  }
};

struct SysData {
  std::uint8_t DiskCount = 0;  // the disks listed, with or without a temperature
  std::array<std::int32_t, kMaxDisks> DiskTemp{};
  std::array<CountedText<40>, kMaxDisks> DiskModel{};
  std::array<CountedText<20>, kMaxDisks> DiskSerial{};
  std::array<CountedText<8>, kMaxDisks> DiskFirmware{};
  std::uint8_t DriveCount = 0;
  // Bit k set when the disk at position k is an NVMe drive (0 for ATA disks
  // only, so a reader that takes the byte as reserved sees what it expects).
  std::uint8_t NvmeDisks = 0;
  std::array<std::uint8_t, kMaxDisks> DriveNumber{};
};

// Offsets of the fields in the record.
inline constexpr std::size_t kSysDataDiskTempOffset = 1;
inline constexpr std::size_t kSysDataModelOffset = 33;
inline constexpr std::size_t kSysDataSerialOffset = 361;
inline constexpr std::size_t kSysDataFirmwareOffset = 529;
inline constexpr std::size_t kSysDataDriveCountOffset = 601;
inline constexpr std::size_t kSysDataNvmeDisksOffset = 602;  // then one reserved byte
inline constexpr std::size_t kSysDataDriveNumberOffset = 604;
inline constexpr std::size_t kSysDataSize = 612;
static_assert(kSysDataDiskTempOffset + 4 * kMaxDisks == kSysDataModelOffset);
static_assert(kSysDataModelOffset + 41 * kMaxDisks == kSysDataSerialOffset);
static_assert(kSysDataSerialOffset + 21 * kMaxDisks == kSysDataFirmwareOffset);
static_assert(kSysDataFirmwareOffset + 9 * kMaxDisks == kSysDataDriveCountOffset);
static_assert(kSysDataDriveCountOffset + 1 == kSysDataNvmeDisksOffset);
static_assert(kSysDataNvmeDisksOffset + 2 == kSysDataDriveNumberOffset);
static_assert(kSysDataDriveNumberOffset + kMaxDisks == kSysDataSize);

// Lengths of the registry value: after a scan everything up to DriveNumber[5];
// after a refresh DiskCount, DiskTemp and the three text arrays only.
inline constexpr std::size_t kSysDataScanLength = 610;
inline constexpr std::size_t kSysDataRefreshLength = 601;

std::array<std::uint8_t, kSysDataSize> SerializeSysData(const SysData& record);

// Lays bytes (at most 612, from offset 0) over the record, as a read of the
// registry value into the record does: fields beyond the bytes keep their
// values. Length bytes above a text's size and counts above 8 are clamped.
void ReadSysData(SysData& record, std::span<const std::uint8_t> bytes);

// Where the service leaves the record: HKEY_LOCAL_MACHINE, this key, binary value "sysdata".
inline constexpr std::string_view kSysDataKey = kProductKey;
inline constexpr std::string_view kSysDataValue = "sysdata";
