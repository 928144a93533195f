// SPDX-License-Identifier: Apache-2.0
#include "platform/run_program.h"

#include <filesystem>

#include "platform/paths.h"
#include "platform/spawn.h"

namespace platform {

std::string NativeProgramPath(std::string_view windowsPath) {
  std::string path = ToNativePath(windowsPath);
  std::error_code ec;
  if (path.size() > 4 && path.ends_with(".exe") && !std::filesystem::exists(path, ec)) {
    path.resize(path.size() - 4);
  }
  return path;
}

WinError RunProgramHidden(std::string_view windowsPath, const std::vector<std::string>& args) {
  DetachedProgram program;
  program.argv.push_back(NativeProgramPath(windowsPath));
  program.argv.insert(program.argv.end(), args.begin(), args.end());
  program.env = EnvironmentForChild();
  return StartDetached(program);
}

}  // namespace platform
