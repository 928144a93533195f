// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

// What a package does to a machine once its files are in place: the system
// folder with its owners and modes, the install directory in the registry
// value "PATH", the data folder in "DATA" (none given: the value goes, and the
// monitor writes into the install directory), the Run key, and the SMART
// service registered as "Install Service" registers it (its program run with
// "/install /silent"). Run again it changes only what is missing or wrong, so
// an upgrade keeps the registry.
// Needs root. False with a sentence for the person in problem.
bool SetupMachine(const std::string& installDir, const std::string& dataDir,
                  const std::string& serviceProgram, std::string& problem);
