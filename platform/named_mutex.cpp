// SPDX-License-Identifier: Apache-2.0
#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/paths.h"
#include "platform/sleep.h"

namespace platform {

namespace {

// Every local user shares the lock folder, as every process shares a Windows
// mutex name; the sticky bit keeps users from removing each other's files.
constexpr mode_t kFolderMode = 01777;
constexpr mode_t kLockMode = 0666;

bool ValidName(const std::string& name) {
  return !name.empty() && name.size() <= 200 && name != "." && name != ".." &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// The lock folder, opened without following a symbolic link. The root is made
// on demand, as the registry makes its hive, so a fresh root works.
int OpenFolder() {
  if (!MakeMutexFolder()) return -1;
  return ::open(MutexFolder().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Opens the existing lock file, or creates it. An existing file is opened
// without O_CREAT so that the kernel's protection of files in sticky folders
// lets any user open a file another user created; links are never followed.
int OpenLockFile(int dir, const std::string& name) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = ::openat(dir, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno != ENOENT) return -1;
    fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kLockMode);
    if (fd >= 0) {
      ::fchmod(fd, kLockMode);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

std::string MutexFolder() {
  return Root() + "/mutex";
}

bool MakeMutexFolder() {
  MakeSharedFolder(Root());
  const std::string path = MutexFolder();
  if (::mkdir(path.c_str(), kFolderMode) == 0) {
    ::chmod(path.c_str(), kFolderMode);  // the umask narrowed it
  } else if (errno != EEXIST) {
    return false;
  }
  return true;
}

NamedMutex::~NamedMutex() {
  Close();
}

bool NamedMutex::Create(const std::string& name) {
  Close();
  if (!ValidName(name)) return false;
  const int dir = OpenFolder();
  if (dir < 0) return false;
  const int fd = OpenLockFile(dir, name);
  ::close(dir);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool NamedMutex::Wait(unsigned timeoutMs) {
  if (fd_ < 0) return false;
  if (owned_) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      owned_ = true;
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    SleepMs(1);
  }
}

void NamedMutex::Release() {
  if (!owned_) return;
  ::flock(fd_, LOCK_UN);
  owned_ = false;
}

void NamedMutex::Close() {
  Release();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
