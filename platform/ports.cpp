// SPDX-License-Identifier: Apache-2.0
#include "platform/ports.h"

namespace platform {

namespace {

// Until a backend is chosen the process has no port access: reads float high
// and writes go nowhere, as on a machine whose ports are closed to us.
class NoPortAccess final : public PortBackend {
 public:
  std::uint8_t InByte(std::uint16_t) override { return 0xFF; }
  void OutByte(std::uint16_t, std::uint8_t) override {}
  std::uint32_t InDword(std::uint16_t) override { return 0xFFFFFFFFu; }
  void OutDword(std::uint16_t, std::uint32_t) override {}
  bool OpenGiveio() override { return false; }
  std::vector<std::string> PortRangeOwners(std::uint16_t, std::uint16_t) override { return {}; }
};

std::unique_ptr<PortBackend>& Current() {
  static std::unique_ptr<PortBackend> backend = std::make_unique<NoPortAccess>();
  return backend;
}

}  // namespace

PortBackend& Ports() {
  return *Current();
}

void SetPortBackend(std::unique_ptr<PortBackend> backend) {
  Current() = backend ? std::move(backend) : std::make_unique<NoPortAccess>();
}

}  // namespace platform
