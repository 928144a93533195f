// SPDX-License-Identifier: Apache-2.0
#include "platform/system.h"

#include <gtest/gtest.h>

#include "platform/paths.h"

using namespace platform;

namespace {

TEST(OsVersionTest, AnswersNtUnlessA9xMachineIsEmulated) {
  OsVersionInfo info{};
  EXPECT_FALSE(GetOsVersion(info));  // the size field must say 148 first
  info.dwOSVersionInfoSize = 148;
  ASSERT_TRUE(GetOsVersion(info));
  EXPECT_EQ(info.dwPlatformId, kPlatformWin32Nt);

  SetEmulatedPlatformId(kPlatformWin32Windows);
  ASSERT_TRUE(GetOsVersion(info));
  EXPECT_EQ(info.dwPlatformId, kPlatformWin32Windows);
  EXPECT_EQ(info.dwOSVersionInfoSize, 148u);
  ClearEmulatedPlatformId();
  ASSERT_TRUE(GetOsVersion(info));
  EXPECT_EQ(info.dwPlatformId, kPlatformWin32Nt);
}

TEST(ScreenSizeTest, HeadlessDefaultAndProvider) {
  EXPECT_EQ(GetScreenSize().width, kDefaultScreen.width);
  SetScreenSizeProvider([] { return ScreenSize{1920, 1080}; });
  EXPECT_EQ(GetScreenSize().width, 1920);
  EXPECT_EQ(GetScreenSize().height, 1080);
  SetScreenSizeProvider(nullptr);
  EXPECT_EQ(GetScreenSize().height, kDefaultScreen.height);
}

TEST(PathTest, WindowsSeparatorsBecomeSlashes) {
  EXPECT_EQ(ToNativePath("/opt/corvane\\drv\\corvanesvc.exe"), "/opt/corvane/drv/corvanesvc.exe");
  EXPECT_EQ(ToNativePath("plain"), "plain");
}

}  // namespace
