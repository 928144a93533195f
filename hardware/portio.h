// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "platform/named_mutex.h"

// Port, chip-register and PCI configuration access for the monitor.

inline constexpr std::uint16_t IsaIndexPort = 0x295;
inline constexpr std::uint16_t kPciAddressPort = 0xCF8;
inline constexpr std::uint16_t kPciDataPort = 0xCFC;
inline constexpr unsigned kBusMutexTimeoutMs = 5000;

std::uint8_t PortInByte(std::uint16_t port);
void PortOutByte(std::uint16_t port, std::uint8_t value);
std::uint32_t PortInDword(std::uint16_t port);
void PortOutDword(std::uint16_t port, std::uint32_t value);

// Chip register through base/base+1; the index port holds afterwards what it held before.
std::uint8_t IndexedRead(std::uint16_t base, std::uint8_t index);
void IndexedWrite(std::uint16_t base, std::uint8_t index, std::uint8_t value);

// Configuration address: bit 31 enable, bus 23..16, device 15..11, function 10..8, register 7..0.
std::uint32_t PciAddress(unsigned bus, unsigned device, unsigned function, unsigned reg);
std::uint32_t PciConfigRead(std::uint32_t address);
void PciConfigWrite(std::uint32_t address, std::uint32_t value);

// Obtains port access for the process, with its log lines; empties ChipList.
bool InitPortAccess();

// True when no kernel driver holds a port of first..last. Otherwise says on
// stderr and in the diagnostic log which driver does (`what` names the range:
// "the ISA pair", "the SMBus host"); the direct route then leaves that range
// alone and the driver's chips come through sysfs.
bool PortRangeFree(std::uint16_t first, std::uint16_t last, const char* what);

// The two bus mutexes, created at start-up and closed at shutdown.
extern platform::NamedMutex IsaMutex;
extern platform::NamedMutex SmbusMutex;
inline constexpr const char* kIsaMutexName = "Access_ISABUS.HTP.Method";
inline constexpr const char* kSmbusMutexName = "Access_SMBUS.HTP.Method";
void CreateBusMutexes();
void CloseBusMutexes();
