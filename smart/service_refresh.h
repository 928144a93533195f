// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

// The disk refresh of the service route without holding its caller: the
// exchange with the service, which may take a second or more, runs on a
// worker thread, and the reply is taken into DiskList on the caller's thread.
// At most one refresh is out at a time. Every call here comes from one
// thread, the owner's (the window's); only `arrived` runs on the worker.
//
//   BeginServiceRefresh([window] { post "FinishServiceRefresh, then show the rows" to window });

// Starts the exchange on a worker thread; `arrived` runs there once the reply
// is in. False, starting nothing, when the route is not the service, the scan
// found no disk, or a refresh begun is not finished yet.
bool BeginServiceRefresh(std::function<void()> arrived);
// A refresh was begun and is not finished or dropped yet.
bool ServiceRefreshInFlight();
// Takes the reply of the refresh in flight into DiskList, waiting for the
// worker if it is still out, with RefreshDisks' result (and its error box);
// false when none is in flight (it was dropped, or the monitor has closed).
bool FinishServiceRefresh();
// Waits for the worker of a refresh in flight and drops its reply: before the
// service handle is closed.
void DropServiceRefresh();
