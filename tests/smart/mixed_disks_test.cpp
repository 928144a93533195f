// SPDX-License-Identifier: Apache-2.0
// A machine with two SATA disks and two NVMe drives: read directly, from the
// kernel's hwmon devices when no disk can be opened, and with malformed pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "emulator/disk_sysfs.h"
#include "platform/device.h"
#include "platform/sysfs.h"
#include "settings/param.h"
#include "smart/kernel_disks.h"
#include "smart/smart_access.h"
#include "tests/smart/mixed_disks.h"
#include "tests/smart/smart_fixture.h"

namespace {

using Lines = std::vector<std::string>;

std::vector<std::int32_t> Temps() {
  return {DiskList.DiskTemp.begin(), DiskList.DiskTemp.begin() + DiskList.DiskCount};
}

class MixedDirect : public SmartTest {
 protected:
  void SetUp() override {
    SmartTest::SetUp();
    if (!RunningAsRoot()) GTEST_SKIP() << "only root may open the emulated disks";
  }
};

TEST_F(MixedDirect, AtaAndNvmeRowsAndASleepingDriveKeepsItsValue) {
  UseBoard("nt", kMixedDisks);
  ASSERT_TRUE(InitSmart(install_.path()));
  ASSERT_TRUE(ScanDisks());
  ExpectMixedScan(DiskList);
  EXPECT_EQ(Temps(), (std::vector<std::int32_t>{31, 34, 40, 50}));

  ASSERT_TRUE(RefreshDisks());
  EXPECT_EQ(Temps(), (std::vector<std::int32_t>{32, 35, 41, 51}));
  // FLASH-TWO reports power state 4 now: its log is not read, it keeps 41.
  ASSERT_TRUE(RefreshDisks());
  EXPECT_EQ(Temps(), (std::vector<std::int32_t>{33, 36, 41, 52}));
  EXPECT_EQ(StaleDiskPositions(), 0xF4) << "position 2 was not renewed";
  ASSERT_TRUE(RefreshDisks());
  EXPECT_EQ(Temps(), (std::vector<std::int32_t>{33, 36, 42, 52})) << "awake again, its next reading";
  ExpectMixedScan(DiskList);  // positions, texts and buses stay for the run
  EXPECT_TRUE(messageBoxes_.empty());
}

TEST_F(MixedDirect, MalformedNvmePagesGiveNoValueAndTheScanGoesOn) {
  std::string identify(8192, '0');
  for (std::size_t i = 4; i < 72; ++i) identify.replace(2 * i, 2, "20");  // blank texts
  identify.replace(2 * 24, 6, "41071B");                                  // "A", BEL, ESC in the model
  std::string hotLog(1024, '0');
  hotLog.replace(2, 4, "1102");  // 529 K: 256 °C
  UseBoard("nt", R"([
    {"drive": 0, "bus": "nvme", "identify": ")" +
                     identify + R"(", "temperature": 45},
    {"drive": 1, "bus": "nvme", "model": "NOT REPORTED", "temperature": 44, "temperatureAttribute": false},
    {"drive": 2, "bus": "nvme", "model": "TOO HOT", "smartData": ")" +
                     hotLog + R"("},
    {"drive": 3, "bus": "nvme", "model": "LOG REFUSED", "smart": false},
    {"drive": 4, "bus": "nvme", "model": "GOOD", "temperature": 38}
  ])");
  ASSERT_TRUE(InitSmart(install_.path()));
  ASSERT_TRUE(ScanDisks());
  // Every drive that identified itself is listed; those without a usable
  // temperature have none.
  ASSERT_EQ(DiskList.DiskCount, 5);
  EXPECT_EQ(DiskList.DiskModel[0].Text(), "") << "a model with control bytes is no text";
  EXPECT_EQ(DiskList.DiskTemp[0], 45);
  for (std::size_t k : {1, 2, 3}) EXPECT_EQ(DiskList.DiskTemp[k], kNoDiskTemperature) << k;
  EXPECT_EQ(DiskList.DiskModel[2].Text(), "TOO HOT");
  EXPECT_EQ(DiskList.DiskModel[4].Text(), "GOOD");
  EXPECT_EQ(DiskList.DiskTemp[4], 38);
  EXPECT_EQ(DiskList.DriveNumber[4], 4);
  EXPECT_EQ(DiskList.NvmeDisks, 0x1F);
}

// Every disk of the board refuses to open, as for a user without root.
class DenyingBackend final : public platform::DeviceBackend {
 public:
  std::unique_ptr<platform::DeviceFile> Open(std::string_view, platform::WinError& err) override {
    err = platform::kErrorAccessDenied;
    return nullptr;
  }
};

class KernelRoute : public SmartTest {
 protected:
  void UseKernelBoard(const std::string& disks) {
    UseBoard("nt", disks);
    platform::SetDeviceBackend(std::make_unique<DenyingBackend>());
  }
  // The temperature file of a block device in the board's sysfs tree.
  std::string TemperatureFile(const std::string& block) {
    for (const KernelDisk& disk : FindKernelDisks()) {
      if (disk.block == block) return disk.temperatureFile;
    }
    return {};
  }
};

TEST_F(KernelRoute, EveryDiskFromTheKernelWithoutTheNotice) {
  UseKernelBoard(kMixedDisks);
  ASSERT_TRUE(InitSmart(install_.path()));
  EXPECT_EQ(SmartRoute(), SmartRouteKind::kKernel);
  EXPECT_EQ(notices_, 0);
  EXPECT_EQ(LogLines(),
            (Lines{"No direct access to disk", "Connect SCM OK", "No service detected. SVC name=(corvanesvc)",
                   "Disk temperatures from the kernel: sda sdb nvme0n1 nvme1n1"}));
  ASSERT_TRUE(ScanDisks());
  ExpectMixedKernelScan(DiskList);

  // A refresh reads the files again; one the driver cannot read keeps its row's value.
  std::ofstream(TemperatureFile("nvme0n1")) << "47900\n";
  std::filesystem::remove(TemperatureFile("sdb"));
  ASSERT_TRUE(RefreshDisks());
  EXPECT_EQ(Temps(), (std::vector<std::int32_t>{30, 34, 48, 51}));
  EXPECT_EQ(StaleDiskPositions(), 0xF2);
}

TEST_F(KernelRoute, TheNoticeComesWhenSomeDiskHasNoRouteAtAll) {
  UseKernelBoard(R"([
    {"drive": 0, "model": "NO DRIVETEMP", "temperature": 30},
    {"drive": 1, "bus": "nvme", "model": "FLASH", "serial": "NV1", "firmware": "F1", "kernelTemperature": 44}
  ])");
  ASSERT_TRUE(InitSmart(install_.path()));
  EXPECT_EQ(notices_, 1);
  ASSERT_TRUE(ScanDisks());
  ASSERT_EQ(DiskList.DiskCount, 1);
  EXPECT_EQ(DiskList.DiskModel[0].Text(), "FLASH");
  EXPECT_EQ(DiskList.DriveNumber[0], 1);
  EXPECT_EQ(DiskList.DiskTemp[0], 44);

  // No disk the kernel reports: no route, the notice as before.
  UseKernelBoard(R"([{"drive": 0, "temperature": 30}])");
  notices_ = 0;
  EXPECT_FALSE(InitSmart(install_.path()));
  EXPECT_EQ(SmartRoute(), SmartRouteKind::kNone);
  EXPECT_EQ(notices_, 1);
}

TEST(KernelTemperatures, FileContents) {
  TempDir dir;
  struct Case {
    const char* text;
    std::optional<std::int32_t> celsius;
  };
  for (const Case& c : {Case{"38000\n", 38}, Case{"38499", 38}, Case{"38500\n", 39}, Case{"-5000\n", -5},
                        Case{"-128000", -128}, Case{"255000", 255}, Case{"256000", std::nullopt},
                        Case{"-129000", std::nullopt}, Case{"", std::nullopt}, Case{"38 000", std::nullopt},
                        Case{"0x20", std::nullopt}, Case{"99999999999999999999999", std::nullopt}}) {
    std::ofstream(dir.File("temp1_input")) << c.text;
    EXPECT_EQ(ReadKernelTemperature(dir.File("temp1_input")), c.celsius) << c.text;
  }
  EXPECT_EQ(ReadKernelTemperature(dir.File("missing")), std::nullopt);
  EXPECT_EQ(ReadKernelTemperature(dir.path()), std::nullopt) << "a folder reads as an error";
}

TEST(KernelTemperatures, VpdSerialNumbers) {
  using namespace std::string_literals;
  EXPECT_EQ(VpdSerial("\0\x80\0\x14     WD-WCC4N7ABCDEF"s), "WD-WCC4N7ABCDEF");
  EXPECT_EQ(VpdSerial("\0\x80\0\x40SHORT"s), "SHORT") << "a length past the page stops at its end";
  EXPECT_EQ(VpdSerial("\0\x83\0\x04"
                      "abcd"s),
            "")
      << "another page";
  EXPECT_EQ(VpdSerial("\0\x80\0"s), "");
  EXPECT_EQ(VpdSerial("\0\x80\0\x04a\x01"
                      "cd"s),
            "");
}

// Older kernels hang the nvme hwmon device below the controller's PCI
// device; two controllers never share one.
TEST(KernelDisks, NvmeHwmonBelowThePciDeviceMatchesItsOwnController) {
  TempDir sys;
  namespace fs = std::filesystem;
  const fs::path root = sys.path();
  for (int k = 0; k < 2; ++k) {
    const fs::path pci = root / "devices/pci0000:00" / ("0000:0" + std::to_string(k) + ":00.0");
    const fs::path ctrl = pci / "nvme" / ("nvme" + std::to_string(k));
    fs::create_directories(ctrl);
    fs::create_directory_symlink("../..", ctrl / "device");
    std::ofstream(ctrl / "model") << "CTRL" << k << "\n";
    fs::create_directories(root / "block" / ("nvme" + std::to_string(k) + "n1"));
    fs::create_directory_symlink(fs::relative(ctrl, root / "block" / ("nvme" + std::to_string(k) + "n1")),
                                 root / "block" / ("nvme" + std::to_string(k) + "n1") / "device");
  }
  // Only the second controller has a hwmon device, numbered first.
  const fs::path hwmon = root / "devices/pci0000:00/0000:01:00.0/hwmon/hwmon0";
  fs::create_directories(hwmon);
  fs::create_directories(root / "class/hwmon");
  std::ofstream(hwmon / "name") << "nvme\n";
  std::ofstream(hwmon / "temp1_input") << "36850\n";
  fs::create_directory_symlink("../..", hwmon / "device");
  fs::create_directory_symlink(fs::relative(hwmon, root / "class/hwmon"), root / "class/hwmon/hwmon0");

  platform::SetSysfsRoot(sys.path());
  const std::vector<KernelDisk> disks = FindKernelDisks();
  platform::ResetSysfsRoot();
  ASSERT_EQ(disks.size(), 2u);
  EXPECT_EQ(disks[0].texts.model, "CTRL0");
  EXPECT_EQ(disks[0].temperatureFile, "");
  EXPECT_EQ(disks[1].texts.model, "CTRL1");
  EXPECT_EQ(ReadKernelTemperature(disks[1].temperatureFile), 37);
}

// Laid out in a tree that holds other hwmon devices, the disks' take the numbers left free.
TEST(DiskSysfsTree, DiskHwmonDevicesTakeTheFreeNumbers) {
  TempDir sys;
  namespace fs = std::filesystem;
  fs::create_directories(fs::path(sys.path()) / "class/hwmon/hwmon0");
  fs::create_directories(fs::path(sys.path()) / "class/hwmon/hwmon2");
  std::vector<emulator::DiskConfig> disks(2);
  disks[0].kernelTemperature = 30;
  disks[1].drive = 1;
  disks[1].bus = platform::DiskBus::kNvme;
  disks[1].kernelTemperature = 40;
  std::string error;
  ASSERT_TRUE(emulator::LayOutDiskSysfs(sys.path(), disks, error)) << error;
  EXPECT_EQ(ReadFileText(sys.File("class/hwmon/hwmon1/name")), "drivetemp\n");
  EXPECT_EQ(ReadFileText(sys.File("class/hwmon/hwmon3/name")), "nvme\n");
  platform::SetSysfsRoot(sys.path());
  const std::vector<KernelDisk> found = FindKernelDisks();
  platform::ResetSysfsRoot();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(ReadKernelTemperature(found[0].temperatureFile), 30);
  EXPECT_EQ(ReadKernelTemperature(found[1].temperatureFile), 40);
}

// A SATA disk's revision in sysfs is what libata answers INQUIRY with, not
// the start of its firmware revision.
TEST(DiskSysfsTree, SataRevisionIsTheOneLibataGives) {
  const struct {
    const char* firmware;
    const char* rev;
  } cases[] = {
      {"SVT02B6Q", "2B6Q\n"},                                          // the last four of eight
      {"3.06", "3.06\n"},                                              // the last four blank: the first four
      {"SAFW0", "0   \n"},    {"", "n/a \n"}, {" 1.0    ", "n/a \n"},  // starts blank
  };
  for (const auto& c : cases) {
    TempDir sys;
    std::vector<emulator::DiskConfig> disks(1);
    disks[0].firmware = c.firmware;
    std::string error;
    ASSERT_TRUE(emulator::LayOutDiskSysfs(sys.path(), disks, error)) << error;
    EXPECT_EQ(ReadFileText(sys.File("block/sda/device/rev")), c.rev) << c.firmware;
  }
}

}  // namespace
