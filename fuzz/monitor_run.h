// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "emulator/board.h"

// The monitor around one fuzz input: a private platform root and install
// folder, an emulated board installed as the machine, and the cycle that reads
// the chips and shows what the monitor would show. Start-up and shutdown are
// the monitor's own (core/monitor_core.h).
namespace fuzz {

// The platform root and the install folder under RunFolder(), made once; the
// registry names the install folder, so the monitor's start finds it.
void UsePrivateRoot();

// Installs the board (never null: a fuzzer touches no real port or disk) as the
// machine, with the process-wide records as a new process has them.
void InstallMachine(const std::shared_ptr<emulator::Board>& board);

// One sensor tick and everything drawn from it: the update cycle (readout,
// corrections, fan control), the window's label pass, the tray, the alarm
// list and the report in text and JSON.
void ShowOneCycle();

}  // namespace fuzz
