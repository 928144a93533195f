// SPDX-License-Identifier: Apache-2.0
// Error numbers as people read them: words first, the number after.
#include <gtest/gtest.h>

#include "platform/error_text.h"
#include "platform/service_manager.h"

namespace {

TEST(ErrorTextTest, WordsThenTheNumber) {
  const struct {
    platform::WinError err;
    const char* text;
  } cases[] = {
      {platform::kErrorAccessDenied, "access denied (error 5)"},
      {platform::kErrorFileNotFound, "file not found (error 2)"},
      {platform::kErrorDiskFull, "disk full (error 112)"},
      {platform::kErrorServiceDoesNotExist, "the service is not installed (error 1060)"},
      {platform::kErrorServiceAlreadyRunning, "the service runs already (error 1056)"},
      {platform::kErrorServiceRequestTimeout, "the service did not answer in time (error 1053)"},
      // A number without words is still named, never dropped.
      {4242, "error 4242"},
      {platform::kErrorSuccess, "error 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ErrorText(c.err), c.text) << c.err;
}

}  // namespace
