// SPDX-License-Identifier: Apache-2.0
#include "tests/support/lock_holder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/named_mutex.h"
#include "platform/paths.h"

LockHolder::LockHolder(const std::string& lockFile) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls: the parent may have threads.
    ::close(ready[0]);
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    const char byte = 1;
    if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  const bool held = pid > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (pid > 0 && !held) {
    ::waitpid(pid, nullptr, 0);
    return;
  }
  pid_ = pid;
}

LockHolder::~LockHolder() {
  Release();
}

void LockHolder::Release() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string BusLockFile(const char* mutexName) {
  platform::NamedMutex made;
  made.Create(mutexName);
  return platform::Root() + "/mutex/" + mutexName;
}
