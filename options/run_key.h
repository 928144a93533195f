// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/registry_places.h"  // kRunKey, kRunValue

// "Start at login". On this system the person who runs the monitor gets it
// started with their desktop session: the autostart entry
// $XDG_CONFIG_HOME/autostart/corvane.desktop is what the box shows and
// changes. The machine's Run key in our registry keeps the value "Corvane"
// (the program in the install directory) alongside, where this process may
// change that key (root); the key is never created here.

// InstallDir + "\" + the running program's file name.
std::string RunValueData();
// The file name, without folder, of the running program.
std::string ProgramFileName();

// Whether the box can be changed: the user's autostart folder can be written.
bool RunWithWindowsAvailable();
// Whether the session starts the monitor: the user's entry exists.
bool RunWithWindowsOn();

// Puts the entry in place (its Exec line the program in the install
// directory, its Path line the install directory) and writes the Run value,
// or removes both. What this process may not change stays as it is, without
// a message. Returns whether the entry exists afterwards.
bool SetRunWithWindows(bool on);
