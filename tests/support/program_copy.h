// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "tests/support/temp_root.h"

// A copy of one of the build's programs in a temporary folder that every user
// may enter, for tests that start it as another user: the build tree may lie in
// a folder only its owner can enter (a clone in a private home or temporary
// folder). The copy goes with its folder at the end of the scope.
class ProgramCopy {
 public:
  explicit ProgramCopy(const std::string& program);

  const std::string& path() const { return path_; }

 private:
  TempDir folder_;
  std::string path_;
};
