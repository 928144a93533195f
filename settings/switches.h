// SPDX-License-Identifier: Apache-2.0
#pragma once

// Run-time switches of the monitor, set by its first command-line argument and
// never stored.
extern bool TestMode;
extern bool FanControlMode;
extern bool DebugMode;

enum class StartMode { kNormal, kInstall, kUninstall };

// Examines only the first argument, compared exactly and case-sensitively with
// "test", "fancontrol", "debug", "install" and "uninstall"; sets the matching
// switch and says whether a maintenance mode was asked for.
StartMode ParseCommandLine(int argc, const char* const* argv);
