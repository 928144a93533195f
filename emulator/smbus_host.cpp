// SPDX-License-Identifier: Apache-2.0
#include "emulator/smbus_host.h"

namespace emulator {

namespace {
constexpr unsigned kStatus = 0, kControl = 2, kCommand = 3, kSlave = 4, kData0 = 5, kData1 = 6;
}

void SmbusHost::Configure(const SmbusHostSettings& settings) {
  settings_ = settings;
  foreignBusy_ = settings.busyPolls;
  regs_[kControl] = settings.interruptEnable ? kInterruptEnable : 0;
}

std::uint8_t SmbusHost::Read(unsigned offset) {
  offset %= kRangeSize;
  if (offset == kStatus) {
    if (foreignBusy_ > 0) {
      --foreignBusy_;
      return static_cast<std::uint8_t>(status_ | kBusy);
    }
    if (pendingPolls_ > 0) {
      --pendingPolls_;
      return kBusy;
    }
    return status_;
  }
  if (offset == kControl) return static_cast<std::uint8_t>(regs_[kControl] & ~kStart);
  return regs_[offset];
}

void SmbusHost::Write(unsigned offset, std::uint8_t value, bool hostEnabled) {
  offset %= kRangeSize;
  if (offset == kStatus) {
    // Busy is read-only; every other bit clears when written as 1.
    status_ = static_cast<std::uint8_t>(status_ & ~(value & ~kBusy));
    return;
  }
  if (offset != kControl) {
    regs_[offset] = value;
    return;
  }
  regs_[kControl] = static_cast<std::uint8_t>(value & ~kStart);
  if ((value & kKill) != 0 && pendingPolls_ > 0) {
    // The transaction in flight ends as failed.
    pendingPolls_ = 0;
    status_ = kFailed;
  }
  if ((value & kStart) != 0 && (value & kKill) == 0 && hostEnabled && foreignBusy_ == 0 &&
      pendingPolls_ == 0) {
    Start();
  }
}

void SmbusHost::Start() {
  ++transactions_;
  last_ = Transaction{regs_[kControl], regs_[kSlave], regs_[kCommand], regs_[kData0], regs_[kData1]};
  pendingPolls_ = settings_.transactionPolls;
  status_ = kDeviceError;  // an unsupported protocol or nobody answering
  if ((regs_[kControl] & kProtocolMask) != kByteData) return;
  const auto it = bus_.find(static_cast<std::uint8_t>(regs_[kSlave] >> 1));
  if (it == bus_.end() || !it->second) return;
  if ((regs_[kSlave] & 1) != 0) {
    const auto value = it->second->ReadByteData(regs_[kCommand]);
    if (!value) return;
    regs_[kData0] = *value;
  } else if (!it->second->WriteByteData(regs_[kCommand], regs_[kData0])) {
    return;
  }
  status_ = kDone;
}

}  // namespace emulator
