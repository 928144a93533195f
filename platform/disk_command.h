// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The commands a disk device takes, typed: an ATA command as its task-file
// registers with its data transfer, and an NVMe admin command as its opcode
// and command dwords with its data buffer. What the commands mean, and the
// records other interfaces wrap them in, belong to the SMART code above.
namespace platform {

// The command set a disk speaks.
enum class DiskBus : std::uint8_t {
  kAta = 0,   // SMART through ATA commands
  kNvme = 1,  // IDENTIFY CONTROLLER and the SMART / Health log through admin commands
};

// The ATA task-file registers of a command.
struct AtaTaskFile {
  std::uint8_t features = 0;
  std::uint8_t count = 0;
  std::uint8_t lbaLow = 0;
  std::uint8_t lbaMid = 0;
  std::uint8_t lbaHigh = 0;
  std::uint8_t device = 0;
  std::uint8_t command = 0;
};

enum class AtaDirection : std::uint8_t {
  kNone,  // a non-data command
  kIn,    // PIO data-in: the device fills data
};

struct AtaCommand {
  AtaTaskFile registers;
  AtaDirection direction = AtaDirection::kNone;
  std::span<std::uint8_t> data;  // data-in: one 512-byte block
  // The drive a device that serves several disks (the 9x SMART driver) addresses.
  std::uint8_t drive = 0;
};

// Registers the device returned.
struct AtaReturned {
  std::uint8_t error = 0;
  std::uint8_t status = 0;
  std::uint8_t count = 0;
};

struct NvmeAdminCommand {
  std::uint8_t opcode = 0;
  std::uint32_t nsid = 0;
  std::uint32_t cdw10 = 0;
  std::uint32_t cdw11 = 0;
  std::span<std::uint8_t> data;  // the controller fills it (its whole length); empty: no data
};

// How an admin command completed: dword 0, and the data bytes transferred.
struct NvmeCompletion {
  std::uint32_t result = 0;
  std::size_t transferred = 0;
};

// ATA commands and SMART subcommands.
inline constexpr std::uint8_t kAtaIdentifyDevice = 0xEC;
inline constexpr std::uint8_t kAtaSmart = 0xB0;
inline constexpr std::uint8_t kAtaCheckPowerMode = 0xE5;
inline constexpr std::uint8_t kSmartReadDataFeature = 0xD0;
inline constexpr std::uint8_t kSmartEnableFeature = 0xD8;
inline constexpr std::uint8_t kSmartLbaMid = 0x4F;
inline constexpr std::uint8_t kSmartLbaHigh = 0xC2;
inline constexpr std::size_t kAtaBlockSize = 512;

// NVMe admin opcodes and the fields of the three commands the programs send.
inline constexpr std::uint8_t kNvmeAdminGetLogPage = 0x02;
inline constexpr std::uint8_t kNvmeAdminIdentify = 0x06;
inline constexpr std::uint8_t kNvmeAdminGetFeatures = 0x0A;
inline constexpr std::uint32_t kNvmeCnsController = 0x01;
inline constexpr std::uint32_t kNvmeFeaturePowerManagement = 0x02;
inline constexpr std::uint32_t kNvmeLogHealth = 0x02;
inline constexpr std::uint32_t kNvmeGlobalNamespace = 0xFFFFFFFF;
inline constexpr std::size_t kNvmeIdentifySize = 4096;
inline constexpr std::size_t kNvmeHealthLogSize = 512;
// NUMDL of GET LOG PAGE: the number of dwords less one, in bits 31:16 of cdw10.
inline constexpr std::uint32_t kNvmeHealthLogCdw10 = ((kNvmeHealthLogSize / 4 - 1) << 16) | kNvmeLogHealth;

}  // namespace platform
