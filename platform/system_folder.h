// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "platform/winerror.h"

// The machine's system folder (the platform root) as an installation lays it
// out: the root, the registry, the service records' sockets and logs, the
// system directory with its drivers folder, all root's and 0755, and the
// bus-lock folder that every local user shares (01777). Owners and modes are
// set explicitly, whatever the umask; folders that exist are brought to them.
namespace platform {

struct SystemFolderEntry {
  std::string path;
  unsigned mode;
};

// The folders, parents first.
std::vector<SystemFolderEntry> SystemFolderLayout();

// Makes the folders and sets owner root and their modes; needs root. A path
// that is a symbolic link or not a folder is refused: problem names it.
WinError PrepareSystemFolder(std::string& problem);

}  // namespace platform
