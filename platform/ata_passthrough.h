// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/disk_command.h"
#include "platform/winerror.h"

// The pieces of an ATA PASS-THROUGH (16) request that do not touch a device:
// the command block, the registers returned in the sense data, which commands
// may pass, and the choice of the block device that stands for a drive number.
// The real disk backend sends them through SG_IO.
namespace platform {

enum class AtaProtocol : std::uint8_t {
  kNonData = 3,
  kPioDataIn = 4,
};

// The 16-byte ATA PASS-THROUGH command block. Data-in commands transfer one
// 512-byte block, its length in the sector count; checkCondition asks the
// device to return its registers in the sense data.
std::array<std::uint8_t, 16> MakeAtaPassThrough16(const AtaTaskFile& tf, AtaProtocol protocol,
                                                  bool checkCondition);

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

// Sends one ATA command over the transport, as the machine's own disks take
// them. Only SMART ENABLE OPERATIONS, IDENTIFY DEVICE and SMART READ DATA pass
// (kErrorInvalidParameter for any other, before it reaches the disk), each
// with its own registers; a data-in command needs a 512-byte buffer. Before
// each the power mode is checked: a disk in standby is not woken, the command
// fails with kErrorNotReady instead.
WinError ServeAtaCommand(AtaTransport& transport, const AtaCommand& command, AtaReturned& returned);
// The registers a command passes with, its own whatever else was set (sector
// count and number 1, device 0); nothing for a command that may not pass.
std::optional<AtaTaskFile> AtaPassingRegisters(const AtaCommand& command);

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
