// SPDX-License-Identifier: Apache-2.0
#include "platform/service_protocol.h"

#include "platform/byteorder.h"
#include "platform/paths.h"

namespace platform::svcwire {

std::array<std::uint8_t, kMessageSize> EncodeRequest(std::uint32_t control) {
  std::array<std::uint8_t, kMessageSize> out{};
  ByteWriter w(out);
  w.U32(kRequestMagic);
  w.U16(kVersion);
  w.U16(0);
  w.U32(control);
  w.U32(0);
  return out;
}

std::optional<std::uint32_t> DecodeRequest(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kMessageSize) return std::nullopt;
  ByteReader rd(bytes);
  const std::uint32_t magic = rd.U32();
  const std::uint16_t version = rd.U16();
  const std::uint16_t reserved1 = rd.U16();
  const std::uint32_t control = rd.U32();
  const std::uint32_t reserved2 = rd.U32();
  if (magic != kRequestMagic || version != kVersion || reserved1 != 0 || reserved2 != 0) return std::nullopt;
  return control;
}

std::array<std::uint8_t, kMessageSize> EncodeReply(const Reply& reply) {
  std::array<std::uint8_t, kMessageSize> out{};
  ByteWriter w(out);
  w.U32(kReplyMagic);
  w.U32(reply.error);
  w.U32(reply.state);
  w.U32(reply.accepted);
  return out;
}

std::optional<Reply> DecodeReply(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kMessageSize) return std::nullopt;
  ByteReader rd(bytes);
  if (rd.U32() != kReplyMagic) return std::nullopt;
  Reply reply;
  reply.error = rd.U32();
  reply.state = rd.U32();
  reply.accepted = rd.U32();
  return reply;
}

bool ValidServiceName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::string ServicesFolder() {
  return Root() + "/services";
}

std::string SocketPath(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ServicesFolder() + "/" + lower + ".sock";
}

}  // namespace platform::svcwire
