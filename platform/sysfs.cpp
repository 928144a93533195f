// SPDX-License-Identifier: Apache-2.0
#include "platform/sysfs.h"

#include <cstdlib>

namespace platform {

namespace {

constexpr const char* kDefaultSysfs = "/sys";

std::string& Storage() {
  static std::string root = [] {
    std::string env = SysfsRootFromEnvironment();
    return env.empty() ? std::string(kDefaultSysfs) : env;
  }();
  return root;
}

}  // namespace

std::string SysfsRootFromEnvironment() {
  const char* env = std::getenv("CORVANE_SYSFS");
  return env != nullptr ? std::string(env) : std::string();
}

const std::string& SysfsRoot() {
  return Storage();
}

void SetSysfsRoot(std::string root) {
  Storage() = std::move(root);
}

void ResetSysfsRoot() {
  const std::string env = SysfsRootFromEnvironment();
  Storage() = env.empty() ? std::string(kDefaultSysfs) : env;
}

}  // namespace platform
