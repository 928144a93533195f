// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "emulator/device.h"
#include "emulator/pci.h"
#include "emulator/smbus_host.h"

// The I/O port space of an emulated machine: PCI configuration mechanism 1 at
// 0xCF8/0xCFC, the SMBus host at the I/O base of PCI 0/31/3 while its I/O
// decoding is enabled, and the ISA index/data pair 0x295/0x296 when a chip
// sits there. Ports nobody claims read all ones.
namespace emulator {

struct PortCounters {
  std::uint64_t byteReads = 0;
  std::uint64_t byteWrites = 0;
  std::uint64_t dwordReads = 0;
  std::uint64_t dwordWrites = 0;
  std::uint64_t Total() const { return byteReads + byteWrites + dwordReads + dwordWrites; }
};

// One port operation, as a trace sees it (value read or written).
struct PortAccess {
  bool write = false;
  bool dword = false;
  std::uint16_t port = 0;
  std::uint32_t value = 0;
};

class PortSpace {
 public:
  static constexpr std::uint16_t kIsaIndex = 0x295;
  static constexpr std::uint16_t kPciAddress = 0xCF8;
  static constexpr std::uint16_t kPciData = 0xCFC;

  PortSpace(PciConfigSpace& pci, SmbusHost& host, const std::shared_ptr<IsaDevice>& isa)
      : pci_(pci), host_(host), isa_(isa) {}

  std::uint8_t InByte(std::uint16_t port);
  void OutByte(std::uint16_t port, std::uint8_t value);
  std::uint32_t InDword(std::uint16_t port);
  void OutDword(std::uint16_t port, std::uint32_t value);

  // Every operation is counted; a trace, when set, sees each one.
  PortCounters counters;
  std::function<void(const PortAccess&)> trace;

 private:
  // The SMBus host's offset for port, when the host decodes it.
  bool SmbusOffset(std::uint16_t port, unsigned& offset) const;
  bool SmbusHostEnabled() const;
  void Trace(bool write, bool dword, std::uint16_t port, std::uint32_t value) {
    if (trace) trace(PortAccess{write, dword, port, value});
  }

  PciConfigSpace& pci_;
  SmbusHost& host_;
  const std::shared_ptr<IsaDevice>& isa_;
  std::uint32_t pciAddress_ = 0;
  std::uint8_t isaIndex_ = 0;
};

}  // namespace emulator
