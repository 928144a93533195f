#include "platform/sysfs_root.h"

#include <cstdlib>

namespace platform {

namespace {

const std::string& EnvironmentRoot() {
  static const std::string root = [] {
    const char* value = std::getenv("CORVANE_SYSFS");
    return std::string(value != nullptr && *value != '\0' ? value : "/sys");
  }();
  return root;
}

std::string& Override() {
  static std::string root;
  return root;
}

}  // namespace

const std::string& SysfsRoot() {
  return Override().empty() ? EnvironmentRoot() : Override();
}

void SetSysfsRoot(std::string root) {
  Override() = std::move(root);
}

}  // namespace platform
