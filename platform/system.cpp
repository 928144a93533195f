// SPDX-License-Identifier: Apache-2.0
#include "platform/system.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace platform {

namespace {

std::optional<std::uint32_t>& EmulatedPlatformId() {
  static std::optional<std::uint32_t> id;
  return id;
}

std::function<ScreenSize()>& ScreenProvider() {
  static std::function<ScreenSize()> provider;
  return provider;
}

}  // namespace

bool GetOsVersion(OsVersionInfo& info) {
  if (info.dwOSVersionInfoSize != sizeof(OsVersionInfo)) return false;
  info = OsVersionInfo{};
  info.dwOSVersionInfoSize = sizeof(OsVersionInfo);
  if (EmulatedPlatformId()) {
    // Windows 98 SE.
    info.dwMajorVersion = 4;
    info.dwMinorVersion = 10;
    info.dwBuildNumber = 2222;
    info.dwPlatformId = *EmulatedPlatformId();
    return true;
  }
  utsname uts{};
  if (::uname(&uts) == 0) {
    int major = 0;
    int minor = 0;
    if (std::sscanf(uts.release, "%d.%d", &major, &minor) == 2) {
      info.dwMajorVersion = static_cast<std::uint32_t>(major);
      info.dwMinorVersion = static_cast<std::uint32_t>(minor);
    }
  }
  info.dwPlatformId = kPlatformWin32Nt;
  return true;
}

void SetEmulatedPlatformId(std::uint32_t platformId) {
  EmulatedPlatformId() = platformId;
}
void ClearEmulatedPlatformId() {
  EmulatedPlatformId().reset();
}

std::string GetCurrentDir() {
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (buf.size() > (1u << 20)) return ".";
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

ScreenSize GetScreenSize() {
  if (ScreenProvider()) return ScreenProvider()();
  return kDefaultScreen;
}

void SetScreenSizeProvider(std::function<ScreenSize()> provider) {
  ScreenProvider() = std::move(provider);
}

}  // namespace platform
