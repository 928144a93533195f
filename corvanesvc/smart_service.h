// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/service_dispatcher.h"
#include "smartcmd/disk_reader.h"
#include "smartcmd/service_codes.h"
#include "smartcmd/sysdata.h"

// Tcorvanesvc: the one service object of the program. It keeps the sysdata
// record for the whole run and does the disk work inside the control handler.
// A user other than root reaches the disks through it at most once per
// interval for each of the two requests: a request that comes sooner is
// answered from the record as it stands, without a command to any disk.

class Tcorvanesvc {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kScanInterval{10};
  static constexpr std::chrono::seconds kRefreshInterval{2};

  // The control handler: the framework has already processed the code. Scan
  // and refresh return the bytes they wrote to "sysdata" (the sender's own
  // answer); every other code returns nothing.
  std::vector<std::uint8_t> Control(std::uint32_t code, std::uint32_t senderUid = 0);

  // Finds every disk that identifies itself, ATA or NVMe, with its temperature
  // or kNoDiskTemperature, and writes the 610-byte value.
  std::vector<std::uint8_t> ServiceScan();
  // Renews the temperatures of the disks of the last scan and writes the 601-byte value.
  std::vector<std::uint8_t> ServiceRefresh();

  const SysData& record() const { return record_; }
  // The clock of the rate limit; tests move it.
  void SetClock(Clock::time_point (*now)()) { now_ = now; }

 private:
  // Writes the first length bytes of the record to "sysdata" and returns them.
  std::vector<std::uint8_t> WriteValue(std::size_t length);
  // True when the sender may reach the disks now with this request (and records it).
  bool MayReachDisks(std::uint32_t code, std::uint32_t senderUid);

  SysData record_;
  std::array<DiskKind, kMaxDisks> kinds_{};  // what the last scan learnt of the disk at each position
  DiskBuffers buffers_;
  Clock::time_point (*now_)() = &Clock::now;
  std::map<std::pair<std::uint32_t, std::uint32_t>, Clock::time_point> lastReached_;  // by code and user
};

// The service as the dispatcher runs it: its name, the codes any local user may
// send, and a handler that hands each sender the answer to its own request.
platform::ServiceDefinition SmartServiceDefinition(Tcorvanesvc& service);
