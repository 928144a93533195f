// SPDX-License-Identifier: Apache-2.0
#include "settings/switches.h"

#include <cstring>

bool TestMode = false;
bool FanControlMode = false;
bool DebugMode = false;

StartMode ParseCommandLine(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return StartMode::kNormal;
  const char* arg = argv[1];
  if (std::strcmp(arg, "test") == 0) TestMode = true;
  if (std::strcmp(arg, "fancontrol") == 0) FanControlMode = true;
  if (std::strcmp(arg, "debug") == 0) DebugMode = true;
  if (std::strcmp(arg, "install") == 0) return StartMode::kInstall;
  if (std::strcmp(arg, "uninstall") == 0) return StartMode::kUninstall;
  return StartMode::kNormal;
}
