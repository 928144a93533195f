// SPDX-License-Identifier: Apache-2.0
#include "hardware/smbus.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "hardware/portio.h"
#include "platform/sleep.h"
#include "settings/log.h"

std::uint16_t SmbusBase = 0;

namespace {

// Host controller registers, as offsets from SmbusBase.
constexpr std::uint16_t kHostStatus = 0;
constexpr std::uint16_t kHostControl = 2;
constexpr std::uint16_t kHostCommand = 3;
constexpr std::uint16_t kSlaveAddress = 4;
constexpr std::uint16_t kData0 = 5;
constexpr std::uint16_t kData1 = 6;

constexpr std::uint8_t kStatusBusy = 0x01;
constexpr std::uint8_t kStatusErrors = 0x1C;  // device error, bus collision, failed
constexpr std::uint8_t kControlInterruptEnable = 0x01;
constexpr std::uint8_t kControlKill = 0x02;
constexpr std::uint8_t kControlByteData = 0x08;
constexpr std::uint8_t kControlStart = 0x40;

constexpr int kIdlePolls = 50;
constexpr unsigned kTransactionSleepMs = 3;

// PCI configuration registers of the discovery, bus 0.
constexpr std::uint16_t kIntelVendor = 0x8086;
// The LPC bridges (0/31/0) whose SMBus host at 0/31/3 the monitor drives: the
// early ICH chipsets by the high byte of the device id, ICH6 to ICH10 by their
// device ids (Intel's datasheets). All of them have the same host interface:
// its I/O base in register 0x20, its enable bit in register 0x40.
constexpr std::uint8_t kIchDeviceFamilies[] = {0x24, 0x25, 0x1A, 0x1B};
constexpr std::uint16_t kIchLpcDevices[] = {
    0x2640, 0x2641, 0x2642,                                  // ICH6, ICH6-M, ICH6W
    0x27B0, 0x27B8, 0x27B9, 0x27BC, 0x27BD,                  // ICH7DH, ICH7, ICH7-M, NM10, ICH7-MDH
    0x2810, 0x2811, 0x2812, 0x2814, 0x2815,                  // ICH8, ICH8M-E, ICH8DH, ICH8DO, ICH8M
    0x2910, 0x2912, 0x2913, 0x2914, 0x2916, 0x2917, 0x2918,  // ICH9 family (0x2918: ICH9)
    0x2919,                                                  // ICH9M
    0x3A14, 0x3A16, 0x3A18, 0x3A1A,                          // ICH10DO, ICH10R, ICH10, ICH10D
};
// The I/O range of the host's registers.
constexpr std::uint16_t kSmbusRangeSize = 0x20;
constexpr unsigned kSmbusDevice = 31;
constexpr unsigned kSmbusFunction = 3;
constexpr unsigned kCommandRegister = 0x04;
constexpr unsigned kBaseRegister = 0x20;
constexpr unsigned kHostConfigRegister = 0x40;

std::uint16_t Port(std::uint16_t offset) {
  return static_cast<std::uint16_t>(SmbusBase + offset);
}
std::uint8_t In(std::uint16_t offset) {
  return PortInByte(Port(offset));
}
void Out(std::uint16_t offset, std::uint8_t value) {
  PortOutByte(Port(offset), value);
}

// Writes the control register with the interrupt-enable bit as found.
void Control(std::uint8_t bits) {
  Out(kHostControl, static_cast<std::uint8_t>((In(kHostControl) & kControlInterruptEnable) | bits));
}

// Kill whatever the host is doing; a second kill if it stays busy.
bool Abort() {
  for (int attempt = 0; attempt < 2; ++attempt) {
    Control(kControlKill);
    if (SmbusWaitIdle()) return true;
  }
  return false;
}

// Clears a status left over from an earlier transaction; false if it stays.
bool ClearStatus() {
  if (In(kHostStatus) == 0) return true;
  Out(kHostStatus, In(kHostStatus));
  return In(kHostStatus) == 0;
}

// Start, the fixed pause, the wait for the host, then the status check.
bool RunTransaction() {
  Out(kHostControl, static_cast<std::uint8_t>(In(kHostControl) | kControlStart));
  platform::SleepMsPrecise(kTransactionSleepMs);
  if (!SmbusWaitIdle()) return false;
  const std::uint8_t status = In(kHostStatus);
  Out(kHostStatus, status);
  return (status & kStatusErrors) == 0;
}

// Sets bit 0 of a configuration register of 0/31/3 if it is clear; false when
// it cannot be set.
bool EnableBit0(unsigned reg) {
  const std::uint32_t address = PciAddress(0, kSmbusDevice, kSmbusFunction, reg);
  const std::uint32_t value = PciConfigRead(address);
  if ((value & 1u) != 0) return true;
  PciConfigWrite(address, value | 1u);
  return (PciConfigRead(address) & 1u) != 0;
}

}  // namespace

bool KnownIchLpc(std::uint16_t device) {
  for (std::uint8_t f : kIchDeviceFamilies) {
    if (f == device >> 8) return true;
  }
  for (std::uint16_t d : kIchLpcDevices) {
    if (d == device) return true;
  }
  return false;
}

bool FindSmbusBase() {
  LogWrite("Get SMB base address..");
  if ((PciConfigRead(PciAddress(0, 0, 0, 0x00)) & 0xFFFFu) != kIntelVendor) return false;
  LogWrite("Intel chipset detected");
  const unsigned lpc = PciConfigRead(PciAddress(0, kSmbusDevice, 0, 0x00)) >> 16;
  if (!KnownIchLpc(static_cast<std::uint16_t>(lpc))) {
    std::fprintf(stderr,
                 "%s: the SMBus host of this Intel chipset (LPC bridge 8086:%04x) is unknown; the SMBus "
                 "is not searched directly\n",
                 program_invocation_short_name, lpc);
    return false;
  }
  // A kernel driver that drives the host (i2c_i801) keeps it: its chips come through sysfs.
  const std::uint32_t assigned =
      PciConfigRead(PciAddress(0, kSmbusDevice, kSmbusFunction, kBaseRegister)) & 0xFFF8u;
  if (assigned != 0 && assigned != 0xFFF8u &&
      !PortRangeFree(static_cast<std::uint16_t>(assigned),
                     static_cast<std::uint16_t>(assigned + kSmbusRangeSize - 1), "the SMBus host")) {
    return false;
  }
  if (!EnableBit0(kCommandRegister) || !EnableBit0(kHostConfigRegister)) return false;
  const std::uint32_t base =
      PciConfigRead(PciAddress(0, kSmbusDevice, kSmbusFunction, kBaseRegister)) & 0xFFF8u;
  if (base == 0xFFF8u) return false;
  SmbusBase = static_cast<std::uint16_t>(base);
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", base);
  LogWrite(std::string("SMB address=") + hex);
  return true;
}

bool SmbusWaitIdle() {
  for (int poll = 0; poll < kIdlePolls; ++poll) {
    if ((In(kHostStatus) & kStatusBusy) == 0) return true;
    platform::SleepMs(1);
  }
  return false;
}

int SmbusReadByte(std::uint8_t address, std::uint8_t command) {
  if (!Abort()) return -1;
  Control(kControlByteData);
  Out(kSlaveAddress, static_cast<std::uint8_t>(address * 2 + 1));
  Out(kHostCommand, command);
  if (!ClearStatus() || !RunTransaction()) return -1;
  return In(kData0);
}

int SmbusWriteByte(std::uint8_t address, std::uint8_t command, std::uint8_t value) {
  if (!Abort()) return -1;
  Out(kData0, value);
  Out(kData1, 0);
  Control(kControlByteData);
  Out(kSlaveAddress, static_cast<std::uint8_t>(address * 2));
  Out(kHostCommand, command);
  if (!ClearStatus() || !RunTransaction()) return -1;
  return 0;
}
