// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

// What every program says about its command line, as the system's own tools
// say it.
namespace platform {

// The --version text: "PROGRAM (Corvane) VERSION" and the licence, ending in
// a newline.
std::string VersionText(std::string_view program);

// A bad argument: one line naming the problem, then where the usage is, on
// stderr. Returns the exit code for bad arguments, 2.
int RefuseArgument(std::string_view program, std::string_view problem);

inline constexpr int kExitBadArguments = 2;

}  // namespace platform
