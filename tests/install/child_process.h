// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

// Runs a program to its end for a test: argument vector, an environment of its
// own, a working folder, optionally as the unprivileged user "nobody" (who must
// be able to reach the program: see ProgramCopy). Killed when it outlives the
// timeout. stdout and stderr go to outputFile when given.
struct ChildRun {
  std::vector<std::string> argv;
  std::vector<std::string> env;  // "NAME=value"; nothing else is inherited
  std::string cwd = "/";
  bool unprivileged = false;
  std::string outputFile;
  int timeoutMs = 60000;
};

// The exit code, 128 + the signal when killed, -1 when it could not start.
int RunChild(const ChildRun& run);

// The environment a maintenance or service program gets in tests: PATH and the
// platform root; a window system that does not exist, so that any attempt to
// open a window ends the process with an error.
std::vector<std::string> TestEnvironment(const std::string& root);
