// SPDX-License-Identifier: Apache-2.0
#include "platform/system_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/named_mutex.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/service_protocol.h"

namespace platform {

std::vector<SystemFolderEntry> SystemFolderLayout() {
  return {
      {Root(), 0755},
      {RegistryFolder(), 0755},
      {svcwire::ServicesFolder(), 0755},
      {SystemDirectory(), 0755},
      {SystemDirectory() + "/drivers", 0755},
      {MutexFolder(), 01777},
  };
}

WinError PrepareSystemFolder(std::string& problem) {
  if (::geteuid() != 0) {
    problem = "only root may prepare " + Root();
    return kErrorAccessDenied;
  }
  // The folders above the root are the system's (/var/lib); only missing ones are made.
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(Root()).parent_path(), ec);
  for (const SystemFolderEntry& entry : SystemFolderLayout()) {
    const char* path = entry.path.c_str();
    if (::mkdir(path, 0700) != 0 && errno != EEXIST) {
      const int err = errno;
      problem = entry.path + ": " + std::strerror(err);
      return WinErrorFromErrno(err);
    }
    // Opened without following a link, then changed through the descriptor.
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      problem = entry.path + " is not a folder (or is a symbolic link)";
      return kErrorAccessDenied;
    }
    const bool ok = ::fchown(fd, 0, 0) == 0 && ::fchmod(fd, static_cast<mode_t>(entry.mode)) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) {
      problem = entry.path + ": cannot set owner and mode";
      return WinErrorFromErrno(err);
    }
  }
  return kErrorSuccess;
}

}  // namespace platform
