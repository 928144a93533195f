// SPDX-License-Identifier: Apache-2.0
#include "platform/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/winerror.h"

namespace platform {

namespace {

constexpr mode_t kSharedFolderMode = 0755;

std::string& RootStorage() {
  static std::string root = [] {
    const char* env = std::getenv("CORVANE_ROOT");
    return std::string(env != nullptr && *env != '\0' ? std::string_view(env) : kSystemRoot);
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

bool MakeSharedFolder(const std::string& path) {
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string part = path.substr(0, at);
    if (!part.empty() && part.back() != '/') {
      if (::mkdir(part.c_str(), kSharedFolderMode) == 0) {
        ::chmod(part.c_str(), kSharedFolderMode);  // the umask narrowed it
      } else if (errno != EEXIST) {
        return false;
      }
    }
    if (at == std::string::npos) break;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
