#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/winerror.h"

// The pieces of an ATA PASS-THROUGH (16) request that do not touch a device:
// the command block, the registers returned in the sense data, and the choice of
// the block device that stands for a drive number. The real disk backend sends
// them through SG_IO.
namespace platform {

struct AtaTaskFile {
  std::uint8_t features = 0;
  std::uint8_t count = 0;
  std::uint8_t lbaLow = 0;
  std::uint8_t lbaMid = 0;
  std::uint8_t lbaHigh = 0;
  std::uint8_t device = 0;
  std::uint8_t command = 0;
};

// ATA commands and SMART subcommands the backend sends.
inline constexpr std::uint8_t kAtaIdentifyDevice = 0xEC;
inline constexpr std::uint8_t kAtaSmart = 0xB0;
inline constexpr std::uint8_t kAtaCheckPowerMode = 0xE5;
inline constexpr std::uint8_t kSmartReadDataFeature = 0xD0;
inline constexpr std::uint8_t kSmartEnableFeature = 0xD8;
inline constexpr std::uint8_t kSmartLbaMid = 0x4F;
inline constexpr std::uint8_t kSmartLbaHigh = 0xC2;

enum class AtaProtocol : std::uint8_t {
  kNonData = 3,
  kPioDataIn = 4,
};

// The 16-byte ATA PASS-THROUGH command block. Data-in commands transfer one
// 512-byte block, its length in the sector count; checkCondition asks the
// device to return its registers in the sense data.
std::array<std::uint8_t, 16> MakeAtaPassThrough16(const AtaTaskFile& tf, AtaProtocol protocol,
                                                  bool checkCondition);

// Registers the device returned.
struct AtaReturned {
  std::uint8_t error = 0;
  std::uint8_t status = 0;
  std::uint8_t count = 0;
};

// The ATA registers in sense data: the ATA Status Return descriptor of
// descriptor-format sense, or the information field of fixed-format sense.
std::optional<AtaReturned> ParseAtaSense(std::span<const std::uint8_t> sense);

// What sends a command block to a disk: SG_IO on the real machine.
class AtaTransport {
 public:
  virtual ~AtaTransport() = default;
  // Sends one ATA PASS-THROUGH (16) command block; a data-in command fills data.
  // When the block asks for them (check condition), regs receives the registers
  // the device returned. An error when the command failed.
  virtual WinError Send(const std::array<std::uint8_t, 16>& cdb, std::span<std::uint8_t> data,
                        AtaReturned& regs) = 0;
};

// Serves one request of the disk driver's SMART interface (the records of
// smartcmd/sendcmd.h) with ATA commands over the transport. Only SMART ENABLE
// OPERATIONS, IDENTIFY DEVICE and SMART READ DATA pass. Before each of them
// the power mode is checked: a disk in standby is not woken, the request fails
// with kErrorNotReady instead.
WinError ServeSmartRequest(AtaTransport& transport, std::uint32_t code, std::span<const std::uint8_t> in,
                           std::span<std::uint8_t> out, std::uint32_t& returned);

// CHECK POWER MODE's count: true for the standby modes (spindle stopped or stopping).
bool IsStandbyPowerMode(std::uint8_t count);

// The block device of drive number n: the n-th of the disk names, hd* first,
// then sd*, then namespace 1 of each NVMe controller (nvme0n1, nvme1n1, …),
// and within each kind shorter names first, then in name order (sda … sdz,
// sdaa …; nvme2n1 before nvme10n1).
std::optional<std::string> DiskNameForDrive(std::vector<std::string> blockNames, unsigned n);

// The controller of an NVMe namespace's block device ("nvme0n1" → "nvme0");
// nothing for any other name.
std::optional<std::string> NvmeControllerOf(const std::string& blockName);

}  // namespace platform
