#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The disk driver's side of its SMART interface: which request a
// SENDCMDINPARAMS block asks for, and the SENDCMDOUTPARAMS answer. Every
// backend that stands for a disk serves the same three requests this way.
namespace platform {

enum class SmartRequest : std::uint8_t { kEnable, kIdentify, kReadData };

inline constexpr std::size_t kSmartPageSize = 512;

// The request a block sent under an IOCTL code asks for: SMART ENABLE
// OPERATIONS (send) and SMART READ DATA (receive) by command, features and
// signature registers, IDENTIFY DEVICE (receive) by its command. Nothing for a
// block shorter than its 32 fixed bytes or for any other request.
std::optional<SmartRequest> DecodeSmartRequest(std::uint32_t code, std::span<const std::uint8_t> in);

// The answer's size: its 16-byte header, and the page when it carries one.
std::size_t SmartAnswerSize(bool withPage);

// Writes the answer into out (at least SmartAnswerSize(!page.empty()) bytes):
// the page's size, no driver error, the device's error register, the reserved
// bytes as zero, then the page.
void WriteSmartAnswer(std::span<std::uint8_t> out, std::uint8_t ideError, std::span<const std::uint8_t> page);

}  // namespace platform
