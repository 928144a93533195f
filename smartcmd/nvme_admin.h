// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/disk_command.h"

// The NVMe admin commands the programs send, as typed commands for the device
// (platform/disk_command.h), and the answer buffer they are read from.

// The three admin commands the programs send.
enum class NvmeOp : std::uint8_t {
  kIdentifyController,  // IDENTIFY, CNS 01h: 4096 bytes
  kGetPowerState,       // GET FEATURES, Power Management (02h), current value: no data
  kReadHealthLog,       // GET LOG PAGE, SMART / Health Information (02h), global: 512 bytes
};

inline constexpr std::size_t kNvmeIdentifySize = platform::kNvmeIdentifySize;
inline constexpr std::size_t kNvmeHealthLogSize = platform::kNvmeHealthLogSize;

// The command of an op with its data buffer (NvmeDataSize bytes).
platform::NvmeAdminCommand MakeNvmeCommand(NvmeOp op, std::span<std::uint8_t> data);
// The op a command is, every field and the data length matching exactly; nothing for any other.
std::optional<NvmeOp> NvmeOpOf(const platform::NvmeAdminCommand& command);

// The answer buffer: 0 result (4, dword 0 of the completion), 4 the data (its length).
inline constexpr std::size_t kNvmeAnswerHeaderSize = 4;
inline constexpr std::size_t kNvmeAnswerMaxSize = kNvmeAnswerHeaderSize + kNvmeIdentifySize;

// The data length of a command and the size of its answer.
std::size_t NvmeDataSize(NvmeOp op);
std::size_t NvmeAnswerSize(NvmeOp op);
