#pragma once

#include <string>

#include "platform/registry_places.h"  // kProductKey, where "PATH" is read

// The folder every file of the monitor is found in (a path in the program's
// Windows spelling: files are named InstallDir + "\" + name).
extern std::string InstallDir;

// InstallDir := the registry value "PATH", or the current directory when the
// key or the value is missing, empty or not a string.
void ReadInstallDir();

// InstallDir + "\" + relative, as a native path.
std::string InstallPath(const std::string& relative);
