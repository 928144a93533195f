// SPDX-License-Identifier: Apache-2.0
#include "settings/settingsfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_replace.h"
#include "settings/installdir.h"
#include "settings/param.h"

namespace {

constexpr const char* kSettingsFile = "settings.dat";
// Temporary files of a save: "settings.dat." and six letters or digits.
constexpr std::string_view kTempPrefix = "settings.dat.";
constexpr mode_t kNewFileMode = 0644;

// The read-only attribute: no write permission bit at all.
bool HasReadOnlyAttribute(const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The file exists but may not be written: its read-only attribute, or no
// write access for this user.
bool IsReadOnly(const std::string& path, const struct stat& st) {
  return HasReadOnlyAttribute(st) || ::access(path.c_str(), W_OK) != 0;
}

std::string FolderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

// The folder of a user's own settings: $XDG_CONFIG_HOME/corvane, by default
// ~/.config/corvane. Empty without an absolute home.
std::string UserSettingsFolder() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return std::string(config) + "/corvane";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::string(home) + "/.config/corvane";
  }
  return {};
}

// The data folder's file may be this user's to keep: it may be written,
// or it does not exist yet and the folder may be written. A file with the
// read-only attribute, or one that is no regular file, stays the settings file
// as well, ignored at load and left alone at save.
bool SharedFileIsOurs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    return !S_ISREG(st.st_mode) || HasReadOnlyAttribute(st) || ::access(path.c_str(), W_OK) == 0;
  }
  return ::access(FolderOf(path).c_str(), W_OK | X_OK) == 0;
}

// Reads the 640 bytes of path into Param. A file that may not be written is
// ignored unless `anotherUsers`: the data folder's file that root saved
// for every user, read as it stands.
void LoadFrom(const std::string& path, bool anotherUsers) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || HasReadOnlyAttribute(st)) return;
  if (!anotherUsers && ::access(path.c_str(), W_OK) != 0) return;
  const int fd = ::open(path.c_str(), (anotherUsers ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return;
  ParamBytes buf{};
  std::size_t got = 0;
  while (got < buf.size()) {
    const ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  DeserializeParam(std::span(buf.data(), got), Param);
}

}  // namespace

std::string SettingsPath() {
  const std::string path = DataPath(kSettingsFile);
  if (SharedFileIsOurs(path)) return path;
  const std::string own = UserSettingsFolder();
  return own.empty() ? path : own + "/" + kSettingsFile;
}

void LoadSettings() {
  const std::string shared = DataPath(kSettingsFile);
  const std::string path = SettingsPath();
  // A user's own file once there is one, else what root saved for every user.
  struct stat st {};
  if (path == shared || ::lstat(path.c_str(), &st) == 0) {
    LoadFrom(path, false);
  } else {
    LoadFrom(shared, true);
  }
}

namespace {

// The save itself: 0, or the errno of the step that failed.
int SaveTo(const std::string& path) {
  const std::string folder = FolderOf(path);
  // The user's own folder is made on the first save, the user's alone to enter.
  if (path != DataPath(kSettingsFile)) {
    for (const std::string& f : {FolderOf(folder), folder}) {
      if (::mkdir(f.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
  }
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && (!S_ISREG(st.st_mode) || IsReadOnly(path, st))) return 0;
  const ParamBytes bytes = SerializeParam(Param);
  // A new file beside the old one, renamed over it once complete: a crash or a
  // full disk never leaves a truncated settings.dat behind. It keeps the old
  // file's owner, group and mode, so that whoever saves last does not take
  // the file from its user. Where the folder may not be written, or the owner
  // cannot be carried over, the file that may be written is written in place.
  int err = EACCES;
  if (::access(folder.c_str(), W_OK | X_OK) == 0) {
    err = platform::ReplaceFile(folder, kTempPrefix, path, bytes, kNewFileMode,
                                platform::FileAttributes::kKeep);
    if (err != EPERM && err != EACCES) return err;
  }
  return exists ? platform::OverwriteInPlace(path, bytes) : err;
}

}  // namespace

std::string SaveFailureText(int err) {
  return "The settings could not be saved to " + SettingsPath() + ": " + std::strerror(err) +
         ". They apply until the program ends.";
}

int SaveSettings() {
  const int err = SaveTo(SettingsPath());
  if (err != 0) std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, SaveFailureText(err).c_str());
  return err;
}
