// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// x86 I/O port access behind one small interface. The real backend uses
// iopl(3) and in/out instructions; the emulated board answers from its own
// port space. The backend is chosen once at start.
namespace platform {

class PortBackend {
 public:
  virtual ~PortBackend() = default;
  virtual std::uint8_t InByte(std::uint16_t port) = 0;
  virtual void OutByte(std::uint16_t port, std::uint8_t value) = 0;
  virtual std::uint32_t InDword(std::uint16_t port) = 0;
  virtual void OutDword(std::uint16_t port, std::uint32_t value) = 0;
  // Opening "\\.\giveio": true when the process may use the ports.
  virtual bool OpenGiveio() = 0;
  // After OpenGiveio: the kernel drivers that hold a port of first..last
  // ("first-last : name" each), none when the range is free for the monitor.
  virtual std::vector<std::string> PortRangeOwners(std::uint16_t first, std::uint16_t last) = 0;
};

// The backend in force; without one every read gives all ones and OpenGiveio fails.
PortBackend& Ports();
void SetPortBackend(std::unique_ptr<PortBackend> backend);

// The machine's own ports (x86 Linux, root). Its OpenGiveio takes iopl(3) and
// reads the kernel's port claims (/proc/ioports) once; PortRangeOwners answers
// from them, so a driver that owns one range the monitor uses leaves the others
// to it.
std::unique_ptr<PortBackend> MakeRealPortBackend();

}  // namespace platform
