// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "platform/winerror.h"

// The one way the programs start another program: without a shell, in a
// session of its own, adopted by init so that nobody waits for it, with
// standard input from /dev/null and no descriptor of the caller's but the ones
// named here. The exec's outcome comes back through a close-on-exec pipe.
namespace platform {

struct DetachedProgram {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::vector<std::string> env;   // the whole environment, "NAME=value"
  // Standard output and error: this file (created 0644, appended to, never
  // through a link), or the caller's own when empty.
  std::string outputPath;
  // A descriptor of the caller's that the program finds under keepAs; -1: none.
  int keep = -1;
  int keepAs = -1;
  // The program starts in "/" with umask 022 instead of the caller's.
  bool resetDirectoryAndMask = false;
};

// Starts the program and returns once it runs (kErrorSuccess) or could not be
// started: the exec's error as a Windows error number (kErrorBadExeFormat for
// a file that is not a program).
WinError StartDetached(const DetachedProgram& program);

// The caller's environment with CORVANE_ROOT set to the platform root and the
// variables of the given prefixes left out.
std::vector<std::string> EnvironmentForChild(const std::vector<std::string>& dropPrefixes = {});

}  // namespace platform
