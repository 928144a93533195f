// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string_view>

// One fan controller per machine. Two programs that both drive an output
// would write their own duties over each other's every cycle, so a process
// drives the fans only while it holds the named mutex kFanOwnerMutexName
// (a lock file shared by every user, see platform/named_mutex.h): it takes
// the mutex before its first write of a cycle and keeps it until every output
// it wrote is back at full speed (RestoreFans). The kernel drops it when the
// holder dies.
inline constexpr const char* kFanOwnerMutexName = "Corvane.FanControl";

// What a program says, once, when another one drives the fans.
inline constexpr std::string_view kFanControlElsewhereText =
    "Fan control is in use by another Corvane program; this one leaves the fans alone "
    "until that one stops controlling them.";

// True while this process holds the fan mutex, taken now if it was free. A
// mutex that cannot be made at all (its folder cannot be created, so no
// other process can hold it either) lets this process drive the fans. When
// another process holds it, the text above goes once to stderr, to debug.txt
// and to the notice hook; once this process gets the mutex again it would be
// said anew.
bool TakeFanOwnership();
// Gives the mutex back (after the outputs were restored).
void ReleaseFanOwnership();
bool OwnsFans();
// Gives the mutex back and forgets that anything was said; for the tests.
void ResetFanOwnership();
// True after the last TakeFanOwnership found the mutex held elsewhere.
bool FansOwnedElsewhere();

// Called (on the thread of the update cycle) the first time the fans are
// found to be driven elsewhere; the monitor shows a window. Empty: nothing.
void SetFanElsewhereNotice(std::function<void()> notice);
