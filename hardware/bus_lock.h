// SPDX-License-Identifier: Apache-2.0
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

// A sensor tick runs on the window's thread: while a BusWaitBudget lives, the
// waits of every BusLock made meanwhile take at most `ms` together. Once the
// budget is spent a lock is only tried, so a tick whose bus another program
// keeps busy skips the chips behind it after one short wait instead of 5000 ms
// per access. Budgets do not nest: an inner one keeps the outer's deadline.
inline constexpr unsigned kCycleBusWaitMs = 500;
class BusWaitBudget {
 public:
  explicit BusWaitBudget(unsigned ms);
  ~BusWaitBudget();
  BusWaitBudget(const BusWaitBudget&) = delete;
  BusWaitBudget& operator=(const BusWaitBudget&) = delete;

 private:
  bool outer_;
};

// How long a BusLock made now waits: what is left of the running budget, else
// kBusMutexTimeoutMs.
unsigned BusWaitMs();

// One hold of a bus mutex for a sequence of accesses: waits at most BusWaitMs()
// and releases at the end only what it owns. A sequence whose wait failed is skipped.
class BusLock {
 public:
  explicit BusLock(platform::NamedMutex& mutex) : mutex_(mutex), owned_(mutex.Wait(BusWaitMs())) {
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
