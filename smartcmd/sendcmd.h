#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The disk driver's SMART request and answer records, serialized field by field
// little-endian. The layouts are the public ones of the Windows disk-driver
// interface.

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

// DRIVERSTATUS, 12 bytes: driver error, IDE error, 2 reserved bytes, 2 reserved dwords.
struct DRIVERSTATUS {
  std::uint8_t bDriverError = 0;
  std::uint8_t bIDEError = 0;
  std::array<std::uint8_t, 2> bReserved{};
  std::array<std::uint32_t, 2> dwReserved{};
};

// SENDCMDOUTPARAMS, 528 bytes: 0 cBufferSize (4), 4 DriverStatus (12), 16 bBuffer (512).
inline constexpr std::size_t kSmartDataSize = 512;
inline constexpr std::size_t kSendCmdOutHeaderSize = 16;
inline constexpr std::size_t kSendCmdOutSize = kSendCmdOutHeaderSize + kSmartDataSize;
static_assert(4 + 12 == kSendCmdOutHeaderSize);
static_assert(kSendCmdOutSize == 528);

struct SENDCMDOUTPARAMS {
  std::uint32_t cBufferSize = 0;
  DRIVERSTATUS DriverStatus;
  std::array<std::uint8_t, kSmartDataSize> bBuffer{};
};

// Writes the request; a shorter out receives only its first bytes.
void SerializeSendCmdIn(const SENDCMDINPARAMS& in, std::span<std::uint8_t> out);
// Reads a request of at most 33 bytes; missing bytes read as zero.
SENDCMDINPARAMS ParseSendCmdIn(std::span<const std::uint8_t> bytes);

// Writes the answer; a shorter out receives only its first bytes.
void SerializeSendCmdOut(const SENDCMDOUTPARAMS& answer, std::span<std::uint8_t> out);
SENDCMDOUTPARAMS ParseSendCmdOut(std::span<const std::uint8_t> bytes);
