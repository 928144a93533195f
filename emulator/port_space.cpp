// SPDX-License-Identifier: Apache-2.0
#include "emulator/port_space.h"

namespace emulator {

namespace {
// The SMBus host controller: bus 0, device 31, function 3.
constexpr std::uint32_t kSmbusCommand = PciConfigAddress(0, 31, 3, 0x04);
constexpr std::uint32_t kSmbusBase = PciConfigAddress(0, 31, 3, 0x20);
constexpr std::uint32_t kSmbusHostConfig = PciConfigAddress(0, 31, 3, 0x40);
}  // namespace

bool PortSpace::SmbusOffset(std::uint16_t port, unsigned& offset) const {
  if ((pci_.Read(kSmbusCommand) & 1u) == 0) return false;  // I/O decoding off (or no function)
  const std::uint32_t base = pci_.Read(kSmbusBase) & 0xFFF8u;
  if (port < base || port >= base + SmbusHost::kRangeSize) return false;
  offset = port - base;
  return true;
}

bool PortSpace::SmbusHostEnabled() const {
  return (pci_.Read(kSmbusHostConfig) & 1u) != 0;
}

std::uint8_t PortSpace::InByte(std::uint16_t port) {
  ++counters.byteReads;
  std::uint8_t value = 0xFF;
  unsigned offset = 0;
  if (isa_ && port == kIsaIndex) {
    value = isaIndex_;
  } else if (isa_ && port == kIsaIndex + 1) {
    value = isa_->ReadRegister(isaIndex_);
  } else if (port >= kPciData && port < kPciData + 4) {
    value = static_cast<std::uint8_t>(pci_.Read(pciAddress_) >> (8 * (port - kPciData)));
  } else if (SmbusOffset(port, offset)) {
    value = host_.Read(offset);
  }
  Trace(false, false, port, value);
  return value;
}

void PortSpace::OutByte(std::uint16_t port, std::uint8_t value) {
  ++counters.byteWrites;
  Trace(true, false, port, value);
  unsigned offset = 0;
  if (isa_ && port == kIsaIndex) {
    isaIndex_ = value;
  } else if (isa_ && port == kIsaIndex + 1) {
    isa_->WriteRegister(isaIndex_, value);
  } else if (port >= kPciData && port < kPciData + 4) {
    const unsigned shift = 8 * (port - kPciData);
    const std::uint32_t old = pci_.Read(pciAddress_);
    pci_.Write(pciAddress_, (old & ~(0xFFu << shift)) | (std::uint32_t{value} << shift));
  } else if (SmbusOffset(port, offset)) {
    host_.Write(offset, value, SmbusHostEnabled());
  }
}

std::uint32_t PortSpace::InDword(std::uint16_t port) {
  ++counters.dwordReads;
  std::uint32_t value = 0xFFFFFFFFu;
  if (port == kPciAddress) {
    value = pciAddress_;
  } else if (port == kPciData) {
    value = pci_.Read(pciAddress_);
  }
  Trace(false, true, port, value);
  return value;
}

void PortSpace::OutDword(std::uint16_t port, std::uint32_t value) {
  ++counters.dwordWrites;
  Trace(true, true, port, value);
  if (port == kPciAddress) {
    pciAddress_ = value;
  } else if (port == kPciData) {
    pci_.Write(pciAddress_, value);
  }
}

}  // namespace emulator
