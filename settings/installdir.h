// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/registry_places.h"  // kProductKey, where "PATH" is read

// The folder every program file of the monitor is found in (a path in the
// program's Windows spelling: files are named InstallDir + "\" + name).
extern std::string InstallDir;

// The folder of the files the monitor writes there: settings.dat as root
// saved it for every user, and debug.txt. Empty means the install directory
// itself (an unpacked copy run from its own folder, the tests' fixtures); the
// package names /var/lib/corvane, since nothing under /usr is written at run
// time.
extern std::string DataDir;

// InstallDir := the registry value "PATH", or the current directory when the
// key or the value is missing, empty or not a string. DataDir := the value
// "DATA" in the same way, or empty.
void ReadInstallDir();

// InstallDir + "\" + relative, as a native path.
std::string InstallPath(const std::string& relative);

// The data folder (DataDir, else InstallDir) + "\" + relative, as a native path.
std::string DataPath(const std::string& relative);
