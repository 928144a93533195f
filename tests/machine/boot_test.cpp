// The boot entry point: at boot every automatic service starts and no other
// does; at shutdown they stop through the service manager; a service that dies
// makes the boot program fail so the init system restarts the set.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>

#include "platform/paths.h"
#include "platform/service_manager.h"
#include "tests/machine/machine_fixture.h"

namespace {

pid_t ParentOf(pid_t pid) {
  // /proc/<pid>/stat: "pid (name) state ppid ..."; the name may hold blanks.
  const std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  pid_t parent = -1;
  rest >> state >> parent;
  return parent;
}

using platform::kServiceAutoStart;
using platform::kServiceDemandStart;
using platform::kServiceDisabled;

class BootTest : public MachineTest {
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

TEST_F(BootTest, StartsTheAutomaticServicesOnlyAndStopsThemAtShutdown) {
  RegisterMachine();
  const pid_t boot = StartBoot();
  ASSERT_GT(boot, 0);
  ASSERT_TRUE(WaitFor("corvanesvc", true));
  ASSERT_TRUE(WaitFor("second", true));
  EXPECT_EQ(ProcessOf("ondemand"), 0);
  EXPECT_EQ(ProcessOf("disabled"), 0);
  EXPECT_FALSE(DriverRuns());
  // The services are the boot program's children again, so it sees them end.
  EXPECT_EQ(ParentOf(ProcessOf("corvanesvc")), boot);

  ASSERT_EQ(::kill(boot, SIGTERM), 0);
  EXPECT_EQ(WaitExit(boot), 0) << ReadFileText(log_.File("boot"));
  EXPECT_EQ(ProcessOf("corvanesvc"), 0);
  EXPECT_EQ(ProcessOf("second"), 0);
  EXPECT_NE(ReadFileText(log_.File("boot")).find("service corvanesvc stopped"), std::string::npos);
}

TEST_F(BootTest, ServiceThatDiesFailsTheBootProgramAfterStoppingTheOthers) {
  RegisterMachine();
  const pid_t boot = StartBoot();
  ASSERT_TRUE(WaitFor("corvanesvc", true));
  ASSERT_TRUE(WaitFor("second", true));
  ASSERT_EQ(::kill(ProcessOf("corvanesvc"), SIGKILL), 0);
  EXPECT_EQ(WaitExit(boot), 1);
  EXPECT_EQ(ProcessOf("second"), 0);
  EXPECT_NE(ReadFileText(log_.File("boot")).find("corvanesvc ended unexpectedly (killed by signal 9)"),
            std::string::npos)
      << ReadFileText(log_.File("boot"));
}

TEST_F(BootTest, StoppedThroughTheManagerEndsTheBootProgramQuietly) {
  Register("corvanesvc", kServiceAutoStart, CORVANESVC_BIN);
  const pid_t boot = StartBoot();
  ASSERT_TRUE(WaitFor("corvanesvc", true));
  // "Uninstall Service" stops it; that is no failure to restart from.
  EXPECT_EQ(System({"stop"}), 0) << output();
  EXPECT_EQ(WaitExit(boot), 0);
}

TEST_F(BootTest, ServiceThatCannotStartFailsTheBootWithoutKeepingTheOthers) {
  Register("corvanesvc", kServiceAutoStart, CORVANESVC_BIN);
  Register("missing", kServiceAutoStart, "/nonexistent/program");
  const pid_t boot = StartBoot();
  EXPECT_EQ(WaitExit(boot), 1);
  EXPECT_EQ(ProcessOf("corvanesvc"), 0);
  EXPECT_NE(ReadFileText(log_.File("boot")).find("cannot start missing"), std::string::npos);
}

TEST_F(BootTest, StartAndStopWithoutAnInitSystem) {
  RegisterMachine();
  EXPECT_EQ(System({"start"}), 0) << output();
  EXPECT_NE(output().find("started corvanesvc"), std::string::npos);
  EXPECT_NE(ProcessOf("corvanesvc"), 0);
  EXPECT_NE(ProcessOf("second"), 0);
  EXPECT_EQ(ProcessOf("ondemand"), 0);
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

TEST_F(BootTest, OnlyRootStartsAndStops) {
  Register("corvanesvc", kServiceAutoStart, CORVANESVC_BIN);
  EXPECT_EQ(System({"start"}, true), 1);
  EXPECT_NE(output().find("cannot start corvanesvc: error 5"), std::string::npos) << output();
  EXPECT_EQ(ProcessOf("corvanesvc"), 0);
  EXPECT_EQ(System({"bogus"}), 2);
}

}  // namespace
