// SPDX-License-Identifier: Apache-2.0
#include "options/autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::optional<std::string> AbsoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || v[0] != '/') return std::nullopt;
  return std::string(v);
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::string> AutostartFolder() {
  if (auto config = AbsoluteEnv("XDG_CONFIG_HOME")) return *config + "/autostart";
  if (auto home = AbsoluteEnv("HOME")) return *home + "/.config/autostart";
  return std::nullopt;
}

std::optional<std::string> QuoteExecArgument(std::string_view path) {
  std::string quoted = "\"";
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // The string-value escapes apply before the Exec quoting is read.
  std::string escaped;
  for (const char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::optional<std::string> EscapeStringValue(std::string_view path) {
  std::string escaped;
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == ' ' && escaped.empty()) {
      escaped += "\\s";  // a leading blank would be taken for the space after '='
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::optional<std::string> AutostartEntryText(std::string_view programPath, std::string_view workingDir) {
  const auto exec = QuoteExecArgument(programPath);
  const auto path = EscapeStringValue(workingDir);
  // TryExec: once the program is removed, the session skips the entry instead
  // of failing to start it at every login.
  const auto tryExec = EscapeStringValue(programPath);
  if (!exec || !path || !tryExec) return std::nullopt;
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Corvane\n"
         "Comment=Hardware sensor monitor\n"
         "TryExec=" +
         *tryExec +
         "\n"
         "Exec=" +
         *exec +
         "\n"
         "Path=" +
         *path +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartFolderWritable() {
  const auto folder = AutostartFolder();
  if (!folder) return false;
  // The effective user's rights decide, as they do for the write itself.
  std::filesystem::path at = *folder;
  for (;;) {
    struct stat st {};
    if (::stat(at.c_str(), &st) == 0) {
      return S_ISDIR(st.st_mode) && ::faccessat(AT_FDCWD, at.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    }
    if (errno != ENOENT || !at.has_relative_path()) return false;
    at = at.parent_path();
  }
}

bool AutostartEntryExists() {
  const auto folder = AutostartFolder();
  if (!folder) return false;
  struct stat st {};
  return ::lstat((*folder + "/" + kAutostartFileName).c_str(), &st) == 0;
}

bool WriteAutostartEntry(std::string_view programPath, std::string_view workingDir) {
  const auto folder = AutostartFolder();
  const auto text = AutostartEntryText(programPath, workingDir);
  if (!folder || !text) return false;
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  if (ec) return false;
  const std::string target = *folder + "/" + kAutostartFileName;
  std::string temp = target + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  const bool written = WriteAll(fd, *text) && ::fchmod(fd, 0644) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || std::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool RemoveAutostartEntry() {
  const auto folder = AutostartFolder();
  if (!folder) return false;
  const std::string target = *folder + "/" + kAutostartFileName;
  return ::unlink(target.c_str()) == 0 || errno == ENOENT;
}
