// SPDX-License-Identifier: Apache-2.0
#include "platform/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

constexpr std::size_t kRandomChars = 6;
constexpr int kCreateAttempts = 8;

bool IsTemporaryName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kRandomChars || name.substr(0, prefix.size()) != prefix) return false;
  for (const char c : name.substr(prefix.size())) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

int WriteAll(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// A new temporary in folder, held locked. A cleaner may have removed the name
// between its creation and the lock: then it is made anew.
int CreateTemporary(const std::string& folder, std::string_view prefix, std::string& path) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    path = folder + "/" + std::string(prefix) + "XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

void RemoveStaleTemporaries(const std::string& folder, std::string_view tempPrefix) {
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return;
  }
  while (const dirent* ent = ::readdir(dir)) {
    if (!IsTemporaryName(ent->d_name, tempPrefix)) continue;
    const int fd = ::openat(dirFd, ent->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {
    }, named{};
    // Only while holding its lock, and only the very file that was opened.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirFd, ent->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
        named.st_dev == held.st_dev) {
      ::unlinkat(dirFd, ent->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

int ReplaceFile(const std::string& folder, std::string_view tempPrefix, const std::string& target,
                std::span<const std::uint8_t> bytes, mode_t newMode, FileAttributes attributes) {
  RemoveStaleTemporaries(folder, tempPrefix);
  mode_t mode = newMode;
  struct stat old {};
  const bool keep =
      attributes == FileAttributes::kKeep && ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (keep) mode = old.st_mode & 07777;

  std::string temp;
  const int fd = CreateTemporary(folder, tempPrefix, temp);
  if (fd < 0) return errno;
  int err = WriteAll(fd, bytes, 0);
  if (err == 0 && keep && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0)
    err = errno;
  // After the owner: a change of owner clears the set-id bits.
  if (err == 0 && ::fchmod(fd, mode) != 0) err = errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temp.c_str());
  // Closed only now: the lock tells cleaners that the temporary is in use.
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

int OverwriteInPlace(const std::string& target, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  int err = ::fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EINVAL);
  if (err == 0) err = WriteAll(fd, bytes, 0);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

}  // namespace platform
