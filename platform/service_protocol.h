// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The wire between the service manager's callers and a running service: one
// fixed 16-byte request, one fixed 16-byte reply, on a Unix stream socket at
// <root>/services/<name>.sock. Anything that is not exactly a request is refused.
namespace platform::svcwire {

inline constexpr std::size_t kMessageSize = 16;
inline constexpr std::uint32_t kRequestMagic = 0x52435643;  // "CVCR"
inline constexpr std::uint32_t kReplyMagic = 0x50435643;    // "CVCP"
inline constexpr std::uint16_t kVersion = 1;

// Request: 0 magic (4), 4 version (2), 6 reserved 0 (2), 8 control code (4), 12 reserved 0 (4).
std::array<std::uint8_t, kMessageSize> EncodeRequest(std::uint32_t control);
// The control code of a well-formed request.
std::optional<std::uint32_t> DecodeRequest(std::span<const std::uint8_t> bytes);

// Reply: 0 magic (4), 4 Windows error number (4), 8 current state (4), 12 controls accepted (4).
struct Reply {
  std::uint32_t error = 0;
  std::uint32_t state = 0;
  std::uint32_t accepted = 0;
};
std::array<std::uint8_t, kMessageSize> EncodeReply(const Reply& reply);
std::optional<Reply> DecodeReply(std::span<const std::uint8_t> bytes);

// Service names become file names: 1 … 64 of A-Z a-z 0-9 _ - . , not starting with a dot.
bool ValidServiceName(std::string_view name);

// <root>/services, and the socket of a service there (its name in lower case,
// as names compare without regard to case).
std::string ServicesFolder();
std::string SocketPath(std::string_view name);

}  // namespace platform::svcwire
