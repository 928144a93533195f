// SPDX-License-Identifier: Apache-2.0
// The maintenance runs "install" and "uninstall" on a temporary root, with the
// fixed waits recorded instead of slept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corvane/driver_install.h"
#include "corvane/install_wait.h"
#include "emulator/disks.h"
#include "platform/device.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "platform/system.h"
#include "settings/installdir.h"
#include "tests/support/temp_root.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DriverInstallTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    platform::RegistryKey key;
    ASSERT_EQ(key.Open(kProductKey, true, true), platform::kErrorSuccess);
    ASSERT_EQ(key.WriteString("PATH", install_.path()), platform::kErrorSuccess);
    std::filesystem::create_directories(install_.File("drv"));
    WriteFileBytes(install_.File("drv/giveio.sys"), {'G', 'I', 'O'});
    WriteFileBytes(install_.File("settings.dat"), std::vector<std::uint8_t>(640, 7));
    SetInstallWait([this](unsigned ms) { waits_.push_back(ms); });
  }
  void TearDown() override {
    SetInstallWait({});
    platform::ClearEmulatedPlatformId();
    platform::SetDeviceBackend(nullptr);
    TempRootTest::TearDown();
  }

  static bool Registered(std::string_view name) {
    platform::ServiceManager scm;
    scm.Open(platform::kScManagerConnect);
    return scm.OpenService(name, platform::kServiceQueryStatus).IsOpen();
  }
  static std::uint32_t State(std::string_view name) {
    platform::ServiceManager scm;
    scm.Open(platform::kScManagerConnect);
    platform::ServiceHandle h = scm.OpenService(name, platform::kServiceQueryStatus);
    platform::ServiceStatus status;
    return h.QueryStatus(status) ? status.dwCurrentState : 0;
  }
  static bool SvcFlag(std::uint32_t* value = nullptr) {
    platform::RegistryKey key;
    std::uint32_t v = 0;
    const bool found = key.Open(kProductKey, false, false) == platform::kErrorSuccess &&
                       key.ReadDword("Svc", v) == platform::kErrorSuccess;
    if (value != nullptr) *value = v;
    return found;
  }
  static void WriteSvc(std::uint32_t value) {
    platform::RegistryKey key;
    ASSERT_EQ(key.Open(kProductKey, true, true), platform::kErrorSuccess);
    ASSERT_EQ(key.WriteDword("Svc", value), platform::kErrorSuccess);
  }
  // A service record made by someone else; not running.
  static void Register(const std::string& name, std::uint32_t type, const std::string& image) {
    platform::ServiceManager scm;
    ASSERT_TRUE(scm.Open(platform::kScManagerAllAccess));
    platform::ServiceConfig config;
    config.name = name;
    config.displayName = name;
    config.serviceType = type;
    config.imagePath = image;
    ASSERT_TRUE(scm.CreateService(config, platform::kServiceAllAccess).IsOpen());
  }
  std::string SystemFile(const std::string& relative) const {
    return platform::SystemDirectory() + "/" + relative;
  }

  TempDir install_;
  std::vector<unsigned> waits_;
};

TEST_F(DriverInstallTest, FreshInstallRegistersStartsAndFlagsTheBootDriver) {
  EXPECT_EQ(InstallPortDriver(), kExitOk);

  EXPECT_FALSE(FileExists(install_.File("settings.dat")));
  EXPECT_EQ(ReadFileText(SystemFile("drivers/giveio.sys")), "GIO");
  platform::ServiceManager scm;
  ASSERT_TRUE(scm.Open(platform::kScManagerConnect));
  platform::ServiceHandle driver = scm.OpenService("giveio", platform::kServiceQueryConfig);
  platform::ServiceConfig config;
  ASSERT_TRUE(driver.QueryConfig(config));
  EXPECT_EQ(config.displayName, "giveio");
  EXPECT_EQ(config.serviceType, platform::kServiceKernelDriver);
  EXPECT_EQ(config.startType, platform::kServiceBootStart);
  EXPECT_EQ(config.errorControl, platform::kServiceErrorNormal);
  EXPECT_EQ(platform::ToNativePath(config.imagePath), SystemFile("drivers/giveio.sys"));
  EXPECT_EQ(State("giveio"), platform::kServiceRunning);
  std::uint32_t svc = 0;
  EXPECT_TRUE(SvcFlag(&svc));
  EXPECT_EQ(svc, 1u);
  EXPECT_THAT(waits_, ElementsAre(1000u));
  // The bus-lock folder, for the users who start the monitor later.
  struct stat st {};
  ASSERT_EQ(::stat(root_.File("mutex").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 01777u);
}

TEST_F(DriverInstallTest, ExistingDriverIsStartedNotFlaggedAndSurvivesRemoval) {
  // Another program registered giveio and put its own file in place.
  std::filesystem::create_directories(SystemFile("drivers"));
  WriteFileBytes(SystemFile("drivers/giveio.sys"), {'O', 'L', 'D'});
  Register("giveio", platform::kServiceKernelDriver, SystemFile("drivers/giveio.sys"));

  EXPECT_EQ(InstallPortDriver(), kExitOk);
  EXPECT_EQ(State("giveio"), platform::kServiceRunning);
  EXPECT_FALSE(SvcFlag());
  EXPECT_EQ(ReadFileText(SystemFile("drivers/giveio.sys")), "OLD")
      << "an existing driver file is not replaced";

  EXPECT_EQ(UninstallPortDriver(), kExitOk);
  EXPECT_TRUE(Registered("giveio"));
}

TEST_F(DriverInstallTest, RemovalDeletesTheServiceAndTheDriverOnlyWhenFlagged) {
  struct Case {
    const char* what;
    int svc;  // -1: value missing
    bool driverRemoved;
  };
  const Case cases[] = {
      {"Svc missing", -1, false},
      {"Svc false", 0, false},
      {"Svc true", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    waits_.clear();
    Register("giveio", platform::kServiceKernelDriver, install_.File("drv/giveio.sys"));
    Register("corvanesvc", platform::kServiceWin32OwnProcess, "/nonexistent/corvanesvc");
    {
      platform::ServiceManager scm;
      scm.Open(platform::kScManagerAllAccess);
      ASSERT_TRUE(scm.OpenService("giveio", platform::kServiceStart).Start());
    }
    if (c.svc >= 0) WriteSvc(static_cast<std::uint32_t>(c.svc));

    EXPECT_EQ(UninstallPortDriver(), kExitOk);

    EXPECT_FALSE(Registered("corvanesvc"));
    EXPECT_EQ(Registered("giveio"), !c.driverRemoved);
    EXPECT_EQ(SvcFlag(), c.svc >= 0 && !c.driverRemoved);
    if (c.driverRemoved) {
      EXPECT_THAT(waits_, ElementsAre(1000u, 1000u));
    } else {
      EXPECT_THAT(waits_, ElementsAre(1000u));
      EXPECT_EQ(State("giveio"), platform::kServiceRunning);
    }
    // Next case starts clean.
    platform::ServiceManager scm;
    scm.Open(platform::kScManagerAllAccess);
    platform::ServiceHandle left = scm.OpenService("giveio", platform::kServiceAllAccess);
    platform::ServiceStatus status;
    left.Control(platform::kServiceControlStop, status);
    left.Delete();
    platform::RegistryKey key;
    key.Open(kProductKey, true, false);
    key.DeleteValue("Svc");
  }
}

TEST_F(DriverInstallTest, RemovalWithoutAnythingRegisteredEndsQuietly) {
  WriteSvc(1);
  EXPECT_EQ(UninstallPortDriver(), kExitOk);
  EXPECT_THAT(waits_, IsEmpty());
  EXPECT_TRUE(SvcFlag()) << "the flag goes only with the driver";
}

TEST_F(DriverInstallTest, WithoutRightsBothRunsEndWithExitCode1) {
  EXPECT_EQ(RunAsUnprivileged([] { return InstallPortDriver(); }), kExitNoServiceManager);
  EXPECT_EQ(RunAsUnprivileged([] { return UninstallPortDriver(); }), kExitNoServiceManager);
  EXPECT_FALSE(Registered("giveio"));
  EXPECT_FALSE(SvcFlag());
}

TEST_F(DriverInstallTest, NineXRemovalDoesNothing) {
  platform::SetEmulatedPlatformId(platform::kPlatformWin32Windows);
  Register("corvanesvc", platform::kServiceWin32OwnProcess, "/nonexistent/corvanesvc");
  EXPECT_EQ(UninstallPortDriver(), kExitOk);
  EXPECT_TRUE(Registered("corvanesvc"));
}

TEST_F(DriverInstallTest, NineXInstallPutsTheSmartDriverInPlace) {
  struct Case {
    const char* what;
    bool shipped;  // drv\smartvsd.vxd in the install directory
    int exitCode;
  };
  const Case cases[] = {
      {"driver file shipped", true, kExitOk},
      {"driver file missing", false, kExitNoSmartDevice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::SetEmulatedPlatformId(platform::kPlatformWin32Windows);
    platform::SetDeviceBackend(emulator::MakeDiskBackend({}, true));
    std::filesystem::remove_all(platform::SystemDirectory());
    WriteFileBytes(install_.File("settings.dat"), std::vector<std::uint8_t>(640, 7));
    std::filesystem::remove(install_.File("drv/smartvsd.vxd"));
    if (c.shipped) WriteFileBytes(install_.File("drv/smartvsd.vxd"), {'V', 'X', 'D'});

    EXPECT_EQ(InstallPortDriver(), c.exitCode);

    EXPECT_EQ(FileExists(SystemFile("iosubsys/smartvsd.vxd")), c.shipped);
    EXPECT_EQ(FileExists(install_.File("settings.dat")), !c.shipped) << "kept when the device stays shut";
    EXPECT_FALSE(Registered("giveio"));
  }
}

TEST_F(DriverInstallTest, NineXInstallWithTheDeviceOpenOnlyDeletesTheSettings) {
  platform::SetEmulatedPlatformId(platform::kPlatformWin32Windows);
  platform::SetDeviceBackend(emulator::MakeDiskBackend({}, true));
  std::filesystem::create_directories(SystemFile("iosubsys"));
  WriteFileBytes(SystemFile("iosubsys/smartvsd.vxd"), {'O', 'L', 'D'});
  WriteFileBytes(install_.File("drv/smartvsd.vxd"), {'N', 'E', 'W'});

  EXPECT_EQ(InstallPortDriver(), kExitOk);
  EXPECT_EQ(ReadFileText(SystemFile("iosubsys/smartvsd.vxd")), "OLD");
  EXPECT_FALSE(FileExists(install_.File("settings.dat")));
}

}  // namespace
