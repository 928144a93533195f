// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

inline constexpr std::uint32_t kPlatformWin32Windows = 1;  // the 9x family
inline constexpr std::uint32_t kPlatformWin32Nt = 2;       // the NT family

// The 148-byte OSVERSIONINFO record of the version query.
struct OsVersionInfo {
  std::uint32_t dwOSVersionInfoSize = 0;
  std::uint32_t dwMajorVersion = 0;
  std::uint32_t dwMinorVersion = 0;
  std::uint32_t dwBuildNumber = 0;
  std::uint32_t dwPlatformId = 0;
  char szCSDVersion[128] = {};
};
static_assert(sizeof(OsVersionInfo) == 148);

// Fills info when its size field holds 148, as the version query demands.
// The NT family (platform id 2) unless a 9x machine is emulated.
bool GetOsVersion(OsVersionInfo& info);

// Makes the version query answer the 9x family (an emulated 9x board, tests).
void SetEmulatedPlatformId(std::uint32_t platformId);
void ClearEmulatedPlatformId();

// The process's current directory, without a trailing slash (except "/").
std::string GetCurrentDir();

struct ScreenSize {
  int width;
  int height;
};

// Size of the primary screen in pixels. Windowed programs install a provider
// that asks the window system; without one (headless programs) the answer is
// kDefaultScreen.
inline constexpr ScreenSize kDefaultScreen{1024, 768};
ScreenSize GetScreenSize();
void SetScreenSizeProvider(std::function<ScreenSize()> provider);

}  // namespace platform
