#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/device.h"
#include "smartcmd/sendcmd.h"

// The three ATA commands both programs send to a disk through the disk driver's
// SMART requests, and the buffers they share.

enum class SmartOp : std::uint8_t {
  kEnable,    // SMART ENABLE OPERATIONS
  kIdentify,  // IDENTIFY DEVICE
  kReadData,  // SMART READ DATA
};

// Lengths passed with each request: the input length, the output length of
// ENABLE and that of IDENTIFY and READ DATA. The two programs differ here.
struct SmartLengths {
  std::uint32_t input;
  std::uint32_t outputEnable;
  std::uint32_t outputData;
};
inline constexpr SmartLengths kMonitorLengths{32, 16, 528};
inline constexpr SmartLengths kServiceLengths{33, 528, 528};

// The ATA drive/head register for a drive number: A0 for even, B0 for odd.
constexpr std::uint8_t DriveHeadFor(std::uint8_t drive) {
  return static_cast<std::uint8_t>(0xA0 | ((drive & 1) << 4));
}

// The request record of one command for one drive number.
SENDCMDINPARAMS MakeSmartRequest(SmartOp op, std::uint8_t drive);
// The device request code of one command.
std::uint32_t SmartRequestCode(SmartOp op);

// One request buffer and one answer buffer serve all commands of a program.
struct SmartBuffers {
  std::array<std::uint8_t, kSendCmdInSize> request{};
  std::array<std::uint8_t, kSendCmdOutSize> answer{};

  // The 512 data bytes of the answer, read in place.
  std::span<const std::uint8_t, kSmartDataSize> Data() const {
    return std::span<const std::uint8_t, kSmartDataSize>(answer.data() + kSendCmdOutHeaderSize,
                                                         kSmartDataSize);
  }
};

// Fills the request for op and drive and sends it on the handle with the given
// lengths; true when the device reports success (the last error tells why not).
bool SmartCommand(platform::DeviceHandle& device, SmartOp op, std::uint8_t drive, const SmartLengths& lengths,
                  SmartBuffers& buffers);
