// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

// A named mutex shared by every process of the machine (a lock file per name
// under <root>/mutex, held with flock). The kernel releases it when its holder
// dies. Not recursive across handles of one process: each handle is one owner.
namespace platform {

// The folder of the lock files: <root>/mutex.
std::string MutexFolder();

// Creates the folder of the lock files (every user may create a lock there,
// none may remove another's); true when it is there. Any process makes it on
// demand, but only one that may write the root folder can: the installation
// makes it first.
bool MakeMutexFolder();

class NamedMutex {
 public:
  NamedMutex() = default;
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Creates the mutex, or opens it when another process made it first; no initial owner.
  bool Create(const std::string& name);
  // Waits at most timeoutMs for ownership; true when owned.
  bool Wait(unsigned timeoutMs);
  // Gives up ownership; does nothing when this handle does not own it.
  void Release();
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  bool Owned() const { return owned_; }

 private:
  int fd_ = -1;
  bool owned_ = false;
};

}  // namespace platform
