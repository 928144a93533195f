// SPDX-License-Identifier: Apache-2.0
// Start and stop of the services where systemd does not run: every automatic
// service starts and no other does; stop ends every running one through the
// service manager.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/paths.h"
#include "platform/service_manager.h"
#include "tests/machine/machine_fixture.h"

namespace {

using platform::kServiceAutoStart;
using platform::kServiceDemandStart;
using platform::kServiceDisabled;

class StartStopTest : public MachineTest {
 protected:
  // Two automatic services (the SMART service among them), one started on
  // demand, one disabled, and a driver set to start automatically.
  void RegisterMachine() {
    Register("corvanesvc", kServiceAutoStart, CORVANESVC_BIN);
    Register("second", kServiceAutoStart);
    Register("ondemand", kServiceDemandStart);
    Register("disabled", kServiceDisabled);
    const std::string driver = platform::Root() + "/driver.sys";
    std::ofstream(driver) << "driver";
    Register("driver", kServiceAutoStart, driver, platform::kServiceKernelDriver);
  }
  static bool DriverRuns() {
    platform::ServiceManager scm;
    platform::ServiceStatus status;
    return scm.Open(platform::kScManagerConnect) &&
           scm.OpenService("driver", platform::kServiceQueryStatus).QueryStatus(status) &&
           status.dwCurrentState == platform::kServiceRunning;
  }
};

TEST_F(StartStopTest, StartAndStopWithoutAnInitSystem) {
  RegisterMachine();
  EXPECT_EQ(System({"start"}), 0) << output();
  EXPECT_NE(output().find("started corvanesvc"), std::string::npos);
  EXPECT_NE(ProcessOf("corvanesvc"), 0);
  EXPECT_NE(ProcessOf("second"), 0);
  EXPECT_EQ(ProcessOf("ondemand"), 0);
  EXPECT_EQ(ProcessOf("disabled"), 0);
  EXPECT_FALSE(DriverRuns());
  EXPECT_EQ(System({"start"}), 0);  // nothing more to start
  EXPECT_EQ(output().find("started"), std::string::npos);

  // A service started by hand is stopped as well, as at a shutdown.
  platform::ServiceManager scm;
  ASSERT_TRUE(scm.Open(platform::kScManagerConnect));
  ASSERT_TRUE(scm.OpenService("ondemand", platform::kServiceStart).Start());
  EXPECT_EQ(System({"stop"}), 0) << output();
  EXPECT_TRUE(WaitFor("corvanesvc", false));
  EXPECT_TRUE(WaitFor("second", false));
  EXPECT_TRUE(WaitFor("ondemand", false));
}

TEST_F(StartStopTest, OnlyRootStartsAndStops) {
  Register("corvanesvc", kServiceAutoStart, CORVANESVC_BIN);
  EXPECT_EQ(System({"start"}, true), 1);
  EXPECT_NE(output().find("corvane-system: cannot start corvanesvc: access denied (error 5)"),
            std::string::npos)
      << output();
  EXPECT_EQ(ProcessOf("corvanesvc"), 0);
  EXPECT_EQ(System({"bogus"}), 2);
}

}  // namespace
