// SPDX-License-Identifier: Apache-2.0
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/ioports.h"
#include "platform/port_refusal.h"
#include "platform/ports.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace platform {

namespace {

#if defined(__x86_64__) || defined(__i386__)
constexpr bool kHavePortIo = true;
std::uint8_t In8(std::uint16_t port) {
  return ::inb(port);
}
void Out8(std::uint16_t port, std::uint8_t value) {
  ::outb(value, port);
}
std::uint32_t In32(std::uint16_t port) {
  return ::inl(port);
}
void Out32(std::uint16_t port, std::uint32_t value) {
  ::outl(value, port);
}
int SetIoPrivilege(int level) {
  return ::iopl(level);
}
#else
constexpr bool kHavePortIo = false;
std::uint8_t In8(std::uint16_t) {
  return 0xFF;
}
void Out8(std::uint16_t, std::uint8_t) {}
std::uint32_t In32(std::uint16_t) {
  return 0xFFFFFFFFu;
}
void Out32(std::uint16_t, std::uint32_t) {}
int SetIoPrivilege(int) {
  return errno = ENOSYS, -1;
}
#endif

// Direct port access on the running machine. Until OpenGiveio has been granted
// the ports stay closed to the process and reads give all ones, so nothing here
// can fault before access was obtained.
class RealPorts final : public PortBackend {
 public:
  std::uint8_t InByte(std::uint16_t port) override { return granted_ ? In8(port) : 0xFF; }
  void OutByte(std::uint16_t port, std::uint8_t value) override {
    if (granted_) Out8(port, value);
  }
  std::uint32_t InDword(std::uint16_t port) override { return granted_ ? In32(port) : 0xFFFFFFFFu; }
  void OutDword(std::uint16_t port, std::uint32_t value) override {
    if (granted_) Out32(port, value);
  }

  bool OpenGiveio() override {
    if (granted_) return true;
    if (!kHavePortIo) {
      std::fprintf(stderr, "%s: direct port access exists only on x86 machines\n",
                   program_invocation_short_name);
      return false;
    }
    // Privilege first: without it the kernel hides the port list's ranges.
    if (SetIoPrivilege(3) != 0) {
      const int err = errno;
      std::ifstream lockdownFile("/sys/kernel/security/lockdown");
      std::string lockdown;
      std::getline(lockdownFile, lockdown);
      const std::string why = PortRefusalText(::geteuid() == 0, err, lockdown);
      std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
      return false;
    }
    std::ifstream in("/proc/ioports");
    if (!in) {
      SetIoPrivilege(0);
      std::fprintf(stderr, "%s: cannot read /proc/ioports; no direct port access\n",
                   program_invocation_short_name);
      return false;
    }
    ioports_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    granted_ = true;
    return true;
  }

  std::vector<std::string> PortRangeOwners(std::uint16_t first, std::uint16_t last) override {
    return FindPortOwners(ioports_, first, last);
  }

 private:
  bool granted_ = false;
  std::string ioports_;  // the kernel's port claims when access was granted
};

}  // namespace

std::unique_ptr<PortBackend> MakeRealPortBackend() {
  return std::make_unique<RealPorts>();
}

}  // namespace platform
