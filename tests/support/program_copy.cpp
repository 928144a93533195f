// SPDX-License-Identifier: Apache-2.0
#include "tests/support/program_copy.h"

#include <gtest/gtest.h>

#include <filesystem>

ProgramCopy::ProgramCopy(const std::string& program) {
  namespace fs = std::filesystem;
  path_ = folder_.File(fs::path(program).filename().string());
  std::error_code ec;
  fs::copy_file(program, path_, ec);
  if (!ec) {
    fs::permissions(path_,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
  }
  if (ec) ADD_FAILURE() << "cannot copy " << program << " to " << path_ << ": " << ec.message();
}
