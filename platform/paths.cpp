#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>

#include "platform/winerror.h"

namespace platform {

namespace {

std::string& RootStorage() {
  static std::string root = [] {
    const char* env = std::getenv("CORVANE_ROOT");
    return std::string(env != nullptr && *env != '\0' ? env : "/var/lib/corvane");
  }();
  return root;
}

}  // namespace

const std::string& Root() {
  return RootStorage();
}

void SetRoot(std::string root) {
  RootStorage() = std::move(root);
}

std::string ToNativePath(std::string_view windowsPath) {
  std::string out(windowsPath);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string SystemDirectory() {
  return Root() + "/system";
}

WinError WinErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return kErrorSuccess;
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrorAccessDenied;
    case EBADF:
      return kErrorInvalidHandle;
    case EINVAL:
      return kErrorInvalidParameter;
    case EEXIST:
      return kErrorAlreadyExists;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    case ENXIO:
    case ENODEV:
      return kErrorNotReady;
    default:
      return kErrorGenFailure;
  }
}

}  // namespace platform
