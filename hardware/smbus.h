// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// The Intel SMBus host controller (PCI 0/31/3): discovery and byte-data
// transactions. The caller holds SmbusMutex around each group of transactions.

extern std::uint16_t SmbusBase;

// True for an LPC bridge (PCI 0/31/0) of an ICH chipset whose SMBus host the
// monitor drives: ICH2 to ICH5 and 6300ESB by the device id's high byte, ICH6
// to ICH10 by their ids.
bool KnownIchLpc(std::uint16_t device);

// Finds the host: an Intel chipset with a known LPC bridge (an unknown one is
// said on stderr), the host's I/O range not held by a kernel driver (see
// PortRangeFree), its I/O decoding and host enabled; SmbusBase is then set.
bool FindSmbusBase();
bool SmbusWaitIdle();
// 0..255, or -1 on failure.
int SmbusReadByte(std::uint8_t address, std::uint8_t command);
// 0 on success, -1 on failure.
int SmbusWriteByte(std::uint8_t address, std::uint8_t command, std::uint8_t value);
