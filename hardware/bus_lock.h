#pragma once

#include "hardware/portio.h"
#include "platform/named_mutex.h"
#include "settings/chiplist.h"

// The mutex of the chip's bus: IsaMutex for the ISA pair, SmbusMutex otherwise.
inline platform::NamedMutex& BusMutexOf(const ChipEntry& chip) {
  return chip.Bus == kBusIsa ? IsaMutex : SmbusMutex;
}

// Says once per process, on stderr and in debug.txt, that a bus lock could not
// be taken and chip access is skipped: the lock folder cannot be made (no
// installation yet) or another program held the lock too long.
void TellBusLockFailed(const platform::NamedMutex& mutex);

// One hold of a bus mutex for a sequence of accesses: waits at most 5000 ms and
// releases at the end only what it owns. A sequence whose wait failed is skipped.
class BusLock {
 public:
  explicit BusLock(platform::NamedMutex& mutex) : mutex_(mutex), owned_(mutex.Wait(kBusMutexTimeoutMs)) {
    if (!owned_) TellBusLockFailed(mutex);
  }
  explicit BusLock(const ChipEntry& chip) : BusLock(BusMutexOf(chip)) {}
  ~BusLock() {
    if (owned_) mutex_.Release();
  }
  BusLock(const BusLock&) = delete;
  BusLock& operator=(const BusLock&) = delete;

  bool owned() const { return owned_; }

 private:
  platform::NamedMutex& mutex_;
  bool owned_;
};
