// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/types.h>

#include <string>

// Another process that holds a bus lock: a child that opens the existing lock
// file, takes it with flock as every Corvane process does, and keeps it until
// Release or the end of the object. The constructor returns once it is held.
class LockHolder {
 public:
  explicit LockHolder(const std::string& lockFile);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool held() const { return pid_ > 0; }
  // Ends the child (the kernel drops its lock) and waits for it.
  void Release();

 private:
  pid_t pid_ = -1;
};

// The lock file of a bus mutex under the current platform root; the file is
// made (as a Corvane process would make it) when it does not exist yet.
std::string BusLockFile(const char* mutexName);
