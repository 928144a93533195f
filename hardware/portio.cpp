// SPDX-License-Identifier: Apache-2.0
#include "hardware/portio.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ports.h"
#include "platform/system.h"
#include "settings/chiplist.h"
#include "settings/log.h"

platform::NamedMutex IsaMutex;
platform::NamedMutex SmbusMutex;

std::uint8_t PortInByte(std::uint16_t port) {
  return platform::Ports().InByte(port);
}
void PortOutByte(std::uint16_t port, std::uint8_t value) {
  platform::Ports().OutByte(port, value);
}
std::uint32_t PortInDword(std::uint16_t port) {
  return platform::Ports().InDword(port);
}
void PortOutDword(std::uint16_t port, std::uint32_t value) {
  platform::Ports().OutDword(port, value);
}

std::uint8_t IndexedRead(std::uint16_t base, std::uint8_t index) {
  const std::uint16_t data = static_cast<std::uint16_t>(base + 1);
  const std::uint8_t held = PortInByte(base);
  PortOutByte(base, index);
  const std::uint8_t value = PortInByte(data);
  PortOutByte(base, held);
  return value;
}

void IndexedWrite(std::uint16_t base, std::uint8_t index, std::uint8_t value) {
  const std::uint16_t data = static_cast<std::uint16_t>(base + 1);
  const std::uint8_t held = PortInByte(base);
  PortOutByte(base, index);
  PortOutByte(data, value);
  PortOutByte(base, held);
}

std::uint32_t PciAddress(unsigned bus, unsigned device, unsigned function, unsigned reg) {
  return 0x80000000u | ((bus & 0xFFu) << 16) | ((device & 0x1Fu) << 11) | ((function & 0x07u) << 8) |
         (reg & 0xFCu);
}

std::uint32_t PciConfigRead(std::uint32_t address) {
  const std::uint32_t held = PortInDword(kPciAddressPort);
  PortOutDword(kPciAddressPort, address);
  const std::uint32_t value = PortInDword(kPciDataPort);
  PortOutDword(kPciAddressPort, held);
  return value;
}

void PciConfigWrite(std::uint32_t address, std::uint32_t value) {
  const std::uint32_t held = PortInDword(kPciAddressPort);
  PortOutDword(kPciAddressPort, address);
  PortOutDword(kPciDataPort, value);
  PortOutDword(kPciAddressPort, held);
}

bool InitPortAccess() {
  LogWrite("Sensors I/O init");
  ChipList.Count = 0;
  platform::OsVersionInfo version{};
  version.dwOSVersionInfoSize = sizeof version;
  platform::GetOsVersion(version);
  if (version.dwPlatformId != platform::kPlatformWin32Nt) {
    LogWrite("Sensors I/O init successful (98)");
    return true;
  }
  if (!platform::Ports().OpenGiveio()) {
    LogWrite("Sensors I/O init failed!");
    return false;
  }
  LogWrite("Sensors I/O init successful (giveio)");
  return true;
}

bool PortRangeFree(std::uint16_t first, std::uint16_t last, const char* what) {
  const std::vector<std::string> owners = platform::Ports().PortRangeOwners(first, last);
  for (const std::string& owner : owners) {
    const std::string text = std::string("a kernel driver owns the ports of ") + what + " (" + owner +
                             "); the direct route leaves them to it";
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
    LogAppend(text);
  }
  return owners.empty();
}

void CreateBusMutexes() {
  IsaMutex.Create(kIsaMutexName);
  SmbusMutex.Create(kSmbusMutexName);
}

void CloseBusMutexes() {
  IsaMutex.Close();
  SmbusMutex.Close();
}
