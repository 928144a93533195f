// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The folder that stands in for the machine's system state: registry, service
// records and sockets, system directory. Read once from CORVANE_ROOT; default
// /var/lib/corvane.
const std::string& Root();

// The machine's own system folder, the root when CORVANE_ROOT is unset; the
// one the package's systemd units serve.
inline constexpr std::string_view kSystemRoot = "/var/lib/corvane";

// Replaces the root for the rest of the process (tests use a temporary folder).
void SetRoot(std::string root);

// The program speaks Windows paths ("dir\settings.dat"); the file system wants
// slashes. Backslashes become slashes, nothing else changes.
std::string ToNativePath(std::string_view windowsPath);

// Creates a folder of the shared system state and every missing parent with
// mode 0755 (root writes, every user reads), whatever the umask. True when the
// folder exists.
bool MakeSharedFolder(const std::string& path);

// The system directory of the machine: <root>/system.
std::string SystemDirectory();

}  // namespace platform
