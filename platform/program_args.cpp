// SPDX-License-Identifier: Apache-2.0
#include "platform/program_args.h"

#include <cstdio>

namespace platform {

std::string VersionText(std::string_view program) {
  return std::string(program) + " (Corvane) " CORVANE_VERSION
                                "\n"
                                "Licensed under the Apache License, Version 2.0:\n"
                                "<https://www.apache.org/licenses/LICENSE-2.0>.\n"
                                "There is NO WARRANTY, to the extent permitted by law.\n";
}

int RefuseArgument(std::string_view program, std::string_view problem) {
  const std::string name(program);
  const std::string text =
      name + ": " + std::string(problem) + "\nTry '" + name + " --help' for more information.\n";
  std::fputs(text.c_str(), stderr);
  return kExitBadArguments;
}

}  // namespace platform
