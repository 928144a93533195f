// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/device.h"
#include "smartcmd/sendcmd.h"

// Sending the three SMART commands (smartcmd/sendcmd.h) to a disk, as both
// programs do, and the buffers they share.

// Lengths passed with each request: the input length, the output length of
// ENABLE and that of IDENTIFY and READ DATA. The two programs differ here.
struct SmartLengths {
  std::uint32_t input;
  std::uint32_t outputEnable;
  std::uint32_t outputData;
};
inline constexpr SmartLengths kMonitorLengths{32, 16, 528};
inline constexpr SmartLengths kServiceLengths{33, 528, 528};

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
// lengths (SendSmartRecord); true when the device reports success (the last
// error tells why not).
bool SmartCommand(platform::DeviceHandle& device, SmartOp op, std::uint8_t drive, const SmartLengths& lengths,
                  SmartBuffers& buffers);

// Serves one request record of the SMART interface with the device: the ATA
// command it carries goes to the device, and its answer record is written to
// out. A request that is none of the three commands (kErrorInvalidParameter)
// or an out too short for its answer (kErrorInsufficientBuffer) never reaches
// the device. True on success; the last error tells why not.
bool SendSmartRecord(platform::DeviceHandle& device, std::uint32_t code, std::span<const std::uint8_t> in,
                     std::span<std::uint8_t> out);
