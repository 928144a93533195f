// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "smart/disk_access.h"

// The start of the disk access without holding its caller on the service:
// InitSmart runs at once, and when the disks are to come from the SMART
// service, its status query and first scan (up to 2 and 5 seconds) run on a
// worker thread. The answers are taken on the caller's thread, into the same
// route, log lines, notice, error box and DiskList a synchronous InitSmart and
// ScanDisks give. At most one start is out. Every call here comes from one
// thread, the owner's (the window's); only `arrived` runs on the worker.
//
//   if (BeginSmartStart(dir, [window] { post "finish the start" to window }) == SmartStartStep::kAsking) ...
//   // on the window's thread, once posted:
//   if (const auto route = FinishSmartStart(); route && *route) ScanDisks();   // takes the scan's answer

SmartStartStep BeginSmartStart(const std::string& installDir, std::function<void()> arrived);
// A start was begun and is not finished or dropped yet.
bool SmartStartInFlight();
// Takes the status answer of the start in flight, waiting for the worker if
// it is still out: InitSmart's result. Nothing when none is in flight (it was
// dropped, or the monitor has closed).
std::optional<bool> FinishSmartStart();
// Waits for the worker of a start in flight and drops its answers: before the
// service handle is closed.
void DropSmartStart();
