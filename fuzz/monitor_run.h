#pragma once

#include <memory>
#include <string>

#include "emulator/board.h"

// The monitor's records around one fuzz input: a private platform root and
// install folder, an emulated board installed as the machine, and the cycle
// that reads the chips and prints what the monitor would show.
namespace fuzz {

// The platform root and the install folder under RunFolder(), made once.
void UsePrivateRoot();

// Installs the board (never null: a fuzzer touches no real port or disk) as the
// machine, with fresh records (defaults, no chips, no fan written, bus
// mutexes, port access), as the monitor's start does.
void InstallMachine(const std::shared_ptr<emulator::Board>& board);

// One sensor tick and everything drawn from it: the update cycle (readout,
// corrections, fan control), the window's label pass, the tray, the alarm
// list and the report in text and JSON. Fans are back at full speed after it.
void ShowOneCycle();

}  // namespace fuzz
