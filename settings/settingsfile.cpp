#include "settings/settingsfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// The file exists but may not be written: its read-only attribute, i.e. no
// write permission bit at all, or no write access for this user.
bool IsReadOnly(const std::string& path, const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

}  // namespace

void LoadSettings() {
  const std::string path = InstallPath(kSettingsFile);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || IsReadOnly(path, st)) return;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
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

void SaveSettings() {
  const std::string path = InstallPath(kSettingsFile);
  const std::string folder = std::filesystem::path(path).parent_path().string();
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && (!S_ISREG(st.st_mode) || IsReadOnly(path, st))) return;
  const ParamBytes bytes = SerializeParam(Param);
  // A new file beside the old one, renamed over it once complete: a crash or a
  // full disk never leaves a truncated settings.dat behind. It keeps the old
  // file's owner, group and mode, so that whoever saves last does not take
  // the file from its user. Where the folder may not be written, or the owner
  // cannot be carried over, the file that may be written is written in place.
  if (::access(folder.c_str(), W_OK | X_OK) == 0) {
    const int err = platform::ReplaceFile(folder, kTempPrefix, path, bytes, kNewFileMode,
                                          platform::FileAttributes::kKeep);
    if (err != EPERM && err != EACCES) return;
  }
  if (exists) platform::OverwriteInPlace(path, bytes);
}
