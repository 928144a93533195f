// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/winerror.h"

// Running another program the way the shell's "open" verb does with a hidden
// window: started and not awaited. There is no shell: the path and each
// argument reach the program exactly as given, whatever characters they hold.
namespace platform {

// The program a Windows path names: backslashes become slashes, and a ".exe"
// name stands for the program without the suffix when only that exists.
std::string NativeProgramPath(std::string_view windowsPath);

// Starts the program (a Windows path, mapped as above) with the given
// arguments, standard input from /dev/null, no other inherited descriptors,
// and CORVANE_ROOT set to the platform root so it works on the same machine
// state. Returns once the program runs (kErrorSuccess) or could not be run
// (the reason, as a Windows error number). The process is never waited for;
// it is not left behind as a zombie either.
WinError RunProgramHidden(std::string_view windowsPath, const std::vector<std::string>& args);

}  // namespace platform
