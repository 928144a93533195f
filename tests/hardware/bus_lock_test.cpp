// SPDX-License-Identifier: Apache-2.0
#include "hardware/bus_lock.h"

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "settings/log.h"
#include "settings/switches.h"
#include "tests/support/temp_root.h"

namespace {

class BusLockTest : public TempRootTest {
 protected:
  void TearDown() override {
    CloseBusMutexes();
    TempRootTest::TearDown();
  }
};

TEST_F(BusLockTest, ALockThatCannotBeMadeIsToldOnceAndItsAccessSkipped) {
  // A root whose folder cannot be made: a file stands where its parent would be.
  WriteFileBytes(root_.File("not-a-folder"), {'x'});
  platform::SetRoot(root_.File("not-a-folder/root"));
  CreateBusMutexes();
  testing::internal::CaptureStderr();
  {
    const BusLock first(IsaMutex);
    EXPECT_FALSE(first.owned());
    const BusLock again(SmbusMutex);
    EXPECT_FALSE(again.owned());
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("The bus lock Access_ISABUS.HTP.Method cannot be taken"), std::string::npos) << said;
  EXPECT_NE(said.find("corvane install"), std::string::npos) << said;
  EXPECT_EQ(said.find("Access_SMBUS"), std::string::npos) << "said once: " << said;
}

}  // namespace
