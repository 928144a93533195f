// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The disk driver's SMART interface as records, serialized field by field
// little-endian: the request the programs send and the answer a disk gives,
// with the layouts of the public Windows disk-driver interface. The programs
// build requests with MakeSmartRequest; SendSmartRecord (smartcmd/smart_command.h)
// reads one with DecodeSmartRequest, sends the ATA command it carries to the
// device (platform/disk_command.h) and answers with WriteSmartAnswer. Only
// this folder knows the records: a device takes typed commands.

// Request codes of the disk driver's SMART interface (the public Windows values).
inline constexpr std::uint32_t kSmartGetVersion = 0x00074080;
inline constexpr std::uint32_t kSmartSendDriveCommand = 0x0007C084;
inline constexpr std::uint32_t kSmartRcvDriveData = 0x0007C088;

// The three ATA commands that pass the interface.
enum class SmartOp : std::uint8_t {
  kEnable,    // SMART ENABLE OPERATIONS
  kIdentify,  // IDENTIFY DEVICE
  kReadData,  // SMART READ DATA
};

// IDEREGS: the ATA task-file registers, 8 bytes in this order.
struct IDEREGS {
  std::uint8_t bFeaturesReg = 0;
  std::uint8_t bSectorCountReg = 0;
  std::uint8_t bSectorNumberReg = 0;
  std::uint8_t bCylLowReg = 0;
  std::uint8_t bCylHighReg = 0;
  std::uint8_t bDriveHeadReg = 0;
  std::uint8_t bCommandReg = 0;
  std::uint8_t bReserved = 0;
};

// SENDCMDINPARAMS, 33 bytes with its one-byte data field:
//   0 cBufferSize (4), 4 irDriveRegs (8), 12 bDriveNumber (1), 13 bReserved (3),
//   16 dwReserved (16), 32 bBuffer (1).
struct SENDCMDINPARAMS {
  std::uint32_t cBufferSize = 0;
  IDEREGS irDriveRegs;
  std::uint8_t bDriveNumber = 0;
  std::array<std::uint8_t, 3> bReserved{};
  std::array<std::uint32_t, 4> dwReserved{};
  std::uint8_t bBuffer = 0;
};

inline constexpr std::size_t kSendCmdInSize = 33;
inline constexpr std::size_t kSendCmdInRegsOffset = 4;
inline constexpr std::size_t kSendCmdInDriveOffset = 12;
inline constexpr std::size_t kSendCmdInBufferOffset = 32;
static_assert(kSendCmdInRegsOffset + 8 == kSendCmdInDriveOffset);
static_assert(kSendCmdInDriveOffset + 1 + 3 + 16 == kSendCmdInBufferOffset);
static_assert(kSendCmdInBufferOffset + 1 == kSendCmdInSize);

// SENDCMDOUTPARAMS, 528 bytes: 0 cBufferSize (4), 4 DriverStatus (12: driver
// error, IDE error, 2 reserved bytes, 2 reserved dwords), 16 bBuffer (512).
// ENABLE's answer is the 16-byte header alone.
inline constexpr std::size_t kSmartDataSize = 512;
inline constexpr std::size_t kSendCmdOutHeaderSize = 16;
inline constexpr std::size_t kSendCmdOutSize = kSendCmdOutHeaderSize + kSmartDataSize;
static_assert(4 + 12 == kSendCmdOutHeaderSize);
static_assert(kSendCmdOutSize == 528);

// The ATA drive/head register for a drive number: A0 for even, B0 for odd.
constexpr std::uint8_t DriveHeadFor(std::uint8_t drive) {
  return static_cast<std::uint8_t>(0xA0 | ((drive & 1) << 4));
}

// The request record of one command for one drive number.
SENDCMDINPARAMS MakeSmartRequest(SmartOp op, std::uint8_t drive);
// The device request code of one command.
std::uint32_t SmartRequestCode(SmartOp op);

// Writes the request; a shorter out receives only its first bytes.
void SerializeSendCmdIn(const SENDCMDINPARAMS& in, std::span<std::uint8_t> out);
// Reads a request of at most 33 bytes; missing bytes read as zero.
SENDCMDINPARAMS ParseSendCmdIn(std::span<const std::uint8_t> bytes);

// The command a request sent under a device request code asks for: the code
// and the command register must be the command's, and for the SMART commands
// the features and signature registers too (IDENTIFY DEVICE is known by its
// command alone). Nothing for a request shorter than its 32 fixed bytes or for
// any other command.
std::optional<SmartOp> DecodeSmartRequest(std::uint32_t code, std::span<const std::uint8_t> in);

// The answer's size for a command: the header, and the page when it carries one.
std::size_t SmartAnswerSize(SmartOp op);

// Writes the answer into out (at least SmartAnswerSize bytes): the page's size,
// no driver error, the device's error register, the reserved bytes as zero,
// then the page (empty for ENABLE).
void WriteSmartAnswer(std::span<std::uint8_t> out, std::uint8_t ideError, std::span<const std::uint8_t> page);
