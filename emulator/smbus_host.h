// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "emulator/device.h"

// The Intel SMBus host controller (ICH, PCI 0/31/3) at its I/O base, running
// byte-data transactions against the devices on the emulated bus.
//
// Registers (offsets): +0 host status (bit 0 busy, 1 done, 2 device error,
// 3 bus collision, 4 failed; written 1 clears a bit), +2 host control (bit 0
// interrupt enable, 1 kill, 4..2 protocol, 6 start), +3 host command, +4
// transmit slave address (bit 0 = read), +5 data 0, +6 data 1. The rest of the
// 32-byte range holds what is written to it.
namespace emulator {

using SmbusBus = std::map<std::uint8_t, std::shared_ptr<SmbusDevice>>;

struct SmbusHostSettings {
  // Status reads that still show busy at start: a transaction of "another program".
  unsigned busyPolls = 0;
  // Status reads that show busy after each start of ours before the result.
  unsigned transactionPolls = 0;
  // Interrupt enable (control bit 0) as the host is found.
  bool interruptEnable = false;
};

class SmbusHost {
 public:
  static constexpr unsigned kRangeSize = 32;
  static constexpr std::uint8_t kBusy = 0x01, kDone = 0x02, kDeviceError = 0x04, kFailed = 0x10;
  static constexpr std::uint8_t kInterruptEnable = 0x01, kKill = 0x02, kStart = 0x40, kProtocolMask = 0x1C,
                                kByteData = 0x08;

  // One transaction as the host saw it at its start.
  struct Transaction {
    std::uint8_t control = 0;
    std::uint8_t slaveAddress = 0;
    std::uint8_t command = 0;
    std::uint8_t data0 = 0;
    std::uint8_t data1 = 0;
  };

  explicit SmbusHost(const SmbusBus& bus) : bus_(bus) {}
  void Configure(const SmbusHostSettings& settings);

  // Register access; a host that is not enabled (PCI host configuration bit 0)
  // ignores start.
  std::uint8_t Read(unsigned offset);
  void Write(unsigned offset, std::uint8_t value, bool hostEnabled);

  // For tests and benchmarks: what the last start saw and how many starts ran.
  const std::optional<Transaction>& LastTransaction() const { return last_; }
  std::uint64_t Transactions() const { return transactions_; }

 private:
  void Start();

  const SmbusBus& bus_;
  SmbusHostSettings settings_;
  std::array<std::uint8_t, kRangeSize> regs_{};
  std::uint8_t status_ = 0;
  unsigned foreignBusy_ = 0;
  unsigned pendingPolls_ = 0;
  std::optional<Transaction> last_;
  std::uint64_t transactions_ = 0;
};

}  // namespace emulator
