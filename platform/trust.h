// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

// What a process running as root may trust of the files it acts on. A file or
// folder that a user other than root can change could make root run, read or
// overwrite what that user chose, so root refuses it, as sshd refuses loose
// permissions. Processes of other users trust what their rights give them.
namespace platform {

// True for a process that is not root. For root: the path exists or not, and
// every existing one of it and the folders above it (from the platform root
// down, or from its own folder for a path outside the root) is owned by root
// and cannot be written by group or others; a symbolic link (root's) is
// followed, and the file it leads to and that file's folder must be so too. A refusal is told
// once per place on stderr, naming the folder or file.
bool RootMayTrust(const std::string& path);

}  // namespace platform
