// SPDX-License-Identifier: Apache-2.0
#include "hardware/fan_owner.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/named_mutex.h"
#include "settings/log.h"

namespace {

platform::NamedMutex& FanMutex() {
  static platform::NamedMutex mutex;
  return mutex;
}

bool Elsewhere = false;
bool Told = false;

std::function<void()>& Notice() {
  static std::function<void()> notice;
  return notice;
}

void TellElsewhere() {
  if (Told) return;
  Told = true;
  const std::string text(kFanControlElsewhereText);
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
  LogAppend(text);
  if (Notice()) Notice()();
}

}  // namespace

bool TakeFanOwnership() {
  platform::NamedMutex& mutex = FanMutex();
  if (mutex.Owned()) return true;
  if (!mutex.IsOpen() && !mutex.Create(kFanOwnerMutexName)) {
    // No lock file can be had, so no other process holds one.
    Elsewhere = false;
    return true;
  }
  if (mutex.Wait(0)) {
    Elsewhere = false;
    Told = false;
    return true;
  }
  Elsewhere = true;
  TellElsewhere();
  return false;
}

void ReleaseFanOwnership() {
  // Closed as well, so that a test's next root (or a root made later) is the
  // one the next take opens.
  FanMutex().Close();
}

void ResetFanOwnership() {
  ReleaseFanOwnership();
  Elsewhere = false;
  Told = false;
}

bool OwnsFans() {
  return FanMutex().Owned();
}

bool FansOwnedElsewhere() {
  return Elsewhere;
}

void SetFanElsewhereNotice(std::function<void()> notice) {
  Notice() = std::move(notice);
}
