#pragma once

#include <cstdint>

// The Intel SMBus host controller (PCI 0/31/3): discovery and byte-data
// transactions. The caller holds SmbusMutex around each group of transactions.

extern std::uint16_t SmbusBase;

bool FindSmbusBase();
bool SmbusWaitIdle();
// 0..255, or -1 on failure.
int SmbusReadByte(std::uint8_t address, std::uint8_t command);
// 0 on success, -1 on failure.
int SmbusWriteByte(std::uint8_t address, std::uint8_t command, std::uint8_t value);
