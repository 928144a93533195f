// SPDX-License-Identifier: Apache-2.0
#include "platform/trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/paths.h"

namespace platform {

namespace {

// Says once why a place is refused.
void Refuse(const std::string& place, const char* why) {
  static std::mutex guard;
  static std::set<std::string> told;
  const std::lock_guard lock(guard);
  if (!told.insert(place).second) return;
  std::fprintf(stderr, "%s: refusing %s as root: %s\n", program_invocation_short_name, place.c_str(), why);
}

// One place: absent (nothing to trust yet), or root's alone.
bool Trusted(const std::string& place) {
  struct stat st {};
  if (::lstat(place.c_str(), &st) != 0) return true;
  if (st.st_uid != 0) {
    Refuse(place, "it belongs to another user");
    return false;
  }
  // A link's own mode means nothing; what it points to is checked on its own.
  if (!S_ISLNK(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    Refuse(place, "a user other than root can write it");
    return false;
  }
  return true;
}

}  // namespace

bool RootMayTrust(const std::string& path) {
  if (::geteuid() != 0) return true;
  const std::string& root = Root();
  std::size_t at = 0;
  if (path.size() >= root.size() && path.compare(0, root.size(), root) == 0 &&
      (path.size() == root.size() || path[root.size()] == '/')) {
    at = root.size();
    if (!Trusted(root)) return false;
  } else {
    const std::size_t slash = path.find_last_of('/');
    at = slash == std::string::npos || slash == 0 ? 0 : slash;
    if (at > 0 && !Trusted(path.substr(0, at))) return false;
  }
  while (at < path.size()) {
    const std::size_t next = path.find('/', at + 1);
    const std::string part = path.substr(0, next);
    if (part.size() > at + 1 && !Trusted(part)) return false;
    if (next == std::string::npos) break;
    at = next;
  }
  // Through links: the place they lead to, and its folder, must be root's alone too.
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return true;
  const std::string target = real;
  std::free(real);
  if (target == path) return true;
  const std::size_t slash = target.find_last_of('/');
  return (slash == std::string::npos || slash == 0 || Trusted(target.substr(0, slash))) && Trusted(target);
}

}  // namespace platform
