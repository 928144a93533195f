// SPDX-License-Identifier: Apache-2.0
// The monitor's SMART routes on emulated boards: the direct route (as root), the
// 9x driver route, the route choice when no disk can be opened, the slot
// corrections, and the reading of the service's registry value.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <tuple>
#include <vector>

#include "emulator/disks.h"
#include "platform/device.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "settings/param.h"
#include "smart/smart_access.h"
#include "smartcmd/sysdata.h"
#include "tests/smart/smart_fixture.h"

namespace {

using Lines = std::vector<std::string>;

constexpr std::uint8_t kReadDataFeature = 0xD0;

// The READ DATA requests the devices saw, as (device, drive number byte).
std::vector<std::pair<std::string, int>> ReadDataRequests(const DeviceRecord& record) {
  std::vector<std::pair<std::string, int>> out;
  for (const SeenRequest& r : record.requests) {
    if (r.command == 0xB0 && r.features == kReadDataFeature) out.emplace_back(r.device, r.drive);
  }
  return out;
}

class DirectRoute : public SmartTest {
 protected:
  void SetUp() override {
    SmartTest::SetUp();
    if (!RunningAsRoot()) GTEST_SKIP() << "only root may open the emulated disks";
  }
};

TEST_F(DirectRoute, DisksAtDriveNumbersZeroAndTwoRefreshThroughTheirOwnHandles) {
  UseBoard("nt", R"([
    {"drive": 0, "model": "DISK-ZERO", "serial": "SN0", "firmware": "FW0", "temperature": [38, 39]},
    {"drive": 1, "model": "REFUSES SMART", "smart": false},
    {"drive": 2, "model": "DISK-TWO", "serial": "SN2", "firmware": "FW2", "temperature": [41, 47]}
  ])");
  ASSERT_TRUE(InitSmart(install_.path()));
  EXPECT_EQ(SmartRoute(), SmartRouteKind::kDirect);
  EXPECT_FALSE(DriveHandleOpen(0)) << "the probe's handle is closed again";

  ASSERT_TRUE(ScanDisks());
  EXPECT_EQ(DiskList.DiskCount, 2);
  EXPECT_EQ(DiskList.DriveCount, 2);
  EXPECT_EQ(DiskList.DriveNumber[0], 0);
  EXPECT_EQ(DiskList.DriveNumber[1], 2);
  EXPECT_EQ(DiskList.DiskTemp[0], 38);
  EXPECT_EQ(DiskList.DiskTemp[1], 41);
  EXPECT_EQ(DiskList.DiskModel[1].Text(), "DISK-TWO");
  EXPECT_EQ(DiskList.DiskSerial[1].Text(), "SN2");
  EXPECT_EQ(DiskList.DiskFirmware[0].Text(), "FW0");
  for (std::size_t n = 0; n < 8; ++n) EXPECT_EQ(DriveHandleOpen(n), n == 0 || n == 2) << n;
  // All eight drive numbers were tried; ENABLE moves no data, the others one block.
  EXPECT_EQ(devices_->opens.size(), 1u + 8u);
  for (const SeenRequest& r : devices_->requests) {
    EXPECT_EQ(r.dataLength, r.features == 0xD8 ? 0u : 512u);
  }

  devices_->opens.clear();
  devices_->requests.clear();
  ASSERT_TRUE(RefreshDisks());
  EXPECT_TRUE(devices_->opens.empty()) << "a refresh uses the kept handles";
  EXPECT_EQ(ReadDataRequests(*devices_), (std::vector<std::pair<std::string, int>>{
                                             {"\\\\.\\PhysicalDrive0", 0}, {"\\\\.\\PhysicalDrive2", 2}}));
  EXPECT_EQ(DiskList.DiskTemp[0], 39);
  EXPECT_EQ(DiskList.DiskTemp[1], 47);
  EXPECT_EQ(DiskList.DiskCount, 2);

  CloseSmart();
  EXPECT_FALSE(DriveHandleOpen(0));
  EXPECT_FALSE(DriveHandleOpen(2));
  EXPECT_FALSE(RefreshDisks()) << "nothing can be read once the handles are closed";

  EXPECT_EQ(LogLines(), Lines{"Direct access allowed"});
  EXPECT_TRUE(messageBoxes_.empty());
  EXPECT_EQ(notices_, 0);
}

// A disk's temperature is attribute 194, else 190; a disk with neither (or
// whose SMART data is refused) is listed all the same, without a temperature,
// on every route that reads SMART.
TEST_F(DirectRoute, DisksWithAttribute190OrNoTemperatureStayListed) {
  UseBoard("nt", R"([
    {"drive": 0, "model": "AIRFLOW ONLY", "temperature": [31, 33], "temperatureId": 190},
    {"drive": 1, "model": "REFUSES SMART", "smart": false},
    {"drive": 2, "model": "NO TEMPERATURE", "serial": "SN2", "temperatureAttribute": false},
    {"drive": 3, "model": "BOTH", "temperature": [44, 45]}
  ])");
  Param.Slots[kSlotHd0 + 1].Correction = 3.0f;  // never added to a missing temperature
  ASSERT_TRUE(InitSmart(install_.path()));
  ASSERT_TRUE(ScanDisks());
  ASSERT_EQ(DiskList.DiskCount, 3);
  EXPECT_EQ(DiskList.DriveCount, 3);
  EXPECT_EQ(DiskList.DriveNumber[0], 0);
  EXPECT_EQ(DiskList.DriveNumber[1], 2);
  EXPECT_EQ(DiskList.DriveNumber[2], 3);
  EXPECT_EQ(DiskList.DiskTemp[0], 31);
  EXPECT_EQ(DiskList.DiskTemp[1], kNoDiskTemperature);
  EXPECT_EQ(DiskList.DiskTemp[2], 44);
  EXPECT_EQ(DiskList.DiskModel[1].Text(), "NO TEMPERATURE");
  EXPECT_EQ(DiskList.DiskSerial[1].Text(), "SN2");
  EXPECT_TRUE(DriveHandleOpen(2)) << "the disk without a temperature is kept like the others";
  EXPECT_EQ(StaleDiskPositions() & 0x07, 0x02) << "no reading at position 1: a gap in the history";

  ASSERT_TRUE(RefreshDisks());
  EXPECT_EQ(DiskList.DiskTemp[0], 33);
  EXPECT_EQ(DiskList.DiskTemp[1], kNoDiskTemperature);
  EXPECT_EQ(DiskList.DiskTemp[2], 45);
  EXPECT_EQ(StaleDiskPositions() & 0x07, 0x02);
}

TEST_F(DirectRoute, ACorrectionIsAddedOnceToEachReadingAndNeverToAKeptOne) {
  // Scan, refresh and one refresh more, then the disk stops answering.
  UseBoard("nt", R"([{"drive": 0, "temperature": [41, 41, 44], "vanishAfter": 5}])");
  Param.Slots[kSlotHd0].Correction = 2.0f;
  Param.Slots[kSlotHd0 + 1].Correction = 5.0f;  // no disk at position 1
  ASSERT_TRUE(InitSmart(install_.path()));
  ASSERT_TRUE(ScanDisks());
  EXPECT_EQ(DiskList.DiskTemp[0], 43);
  ASSERT_TRUE(RefreshDisks());
  EXPECT_EQ(DiskList.DiskTemp[0], 43);
  ASSERT_TRUE(RefreshDisks());
  EXPECT_EQ(DiskList.DiskTemp[0], 46);
  for (int tick = 0; tick < 3; ++tick) {
    EXPECT_FALSE(RefreshDisks());
    EXPECT_EQ(DiskList.DiskTemp[0], 46) << "a silent disk keeps its last value, tick " << tick;
  }
  EXPECT_EQ(DiskList.DiskTemp[1], 0) << "an empty position never moves";
}

TEST_F(DirectRoute, TheCorrectionIsRoundedUp) {
  struct Case {
    float correction;
    std::int32_t expected;
  };
  const Case cases[] = {
      {2.0f, 43},
      {1.2f, 43},
      {-1.5f, 40},
      {0.0f, 41},
      {std::numeric_limits<float>::quiet_NaN(), 41},
      {3e38f, std::numeric_limits<std::int32_t>::max()},
      {-3e38f, std::numeric_limits<std::int32_t>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.correction);
    UseBoard("nt", R"([{"drive": 0, "temperature": 41}])");
    DiskList = {};
    Param.Slots[kSlotHd0].Correction = c.correction;
    ASSERT_TRUE(InitSmart(install_.path()));
    ASSERT_TRUE(ScanDisks());
    EXPECT_EQ(DiskList.DiskTemp[0], c.expected);
    ASSERT_TRUE(RefreshDisks());
    EXPECT_EQ(DiskList.DiskTemp[0], c.expected);
  }
}

TEST_F(SmartTest, NoPhysicalDriveZeroForAReasonOtherThanAccessDenied) {
  // Drive 0 does not exist: no direct route, and no service is asked.
  UseBoard("nt", R"([{"drive": 1, "temperature": 40}])");
  EXPECT_FALSE(InitSmart(install_.path()));
  EXPECT_EQ(SmartRoute(), SmartRouteKind::kNone);
  EXPECT_FALSE(ServiceHandleKept());
  EXPECT_EQ(devices_->opens, std::vector<std::string>{"\\\\.\\PhysicalDrive0"});
  EXPECT_EQ(LogLines(), Lines{"No direct access to disk"});
  EXPECT_EQ(notices_, 0);
  EXPECT_TRUE(messageBoxes_.empty());
  EXPECT_FALSE(ScanDisks());
  EXPECT_EQ(DiskList.DiskCount, 0);
  EXPECT_FALSE(RefreshDisks());
}

class DriverRoute : public SmartTest {
 protected:
  std::string Shipped() const { return install_.path() + "/drv/smartvsd.vxd"; }
  std::string Installed() const { return platform::SystemDirectory() + "/iosubsys/smartvsd.vxd"; }
  void Ship() {
    std::filesystem::create_directories(install_.path() + "/drv");
    WriteFileBytes(Shipped(), {'V', 'X', 'D'});
  }
};

TEST_F(DriverRoute, TheDriverFileIsCopiedAndOnlyTheFirstOfTwoDisksIsFound) {
  UseBoard("9x", R"([
    {"drive": 3, "model": "SECOND", "temperature": 50},
    {"drive": 1, "model": "FIRST", "temperature": [36, 37]}
  ])");
  Ship();
  ASSERT_TRUE(InitSmart(install_.path()));
  EXPECT_EQ(SmartRoute(), SmartRouteKind::kDriver);
  EXPECT_TRUE(DriverHandleOpen());
  EXPECT_EQ(ReadFileText(Installed()), "VXD");

  ASSERT_TRUE(ScanDisks());
  EXPECT_EQ(DiskList.DiskCount, 1);
  EXPECT_EQ(DiskList.DriveCount, 1);
  EXPECT_EQ(DiskList.DriveNumber[0], 1);
  EXPECT_EQ(DiskList.DiskModel[0].Text(), "FIRST");
  EXPECT_EQ(DiskList.DiskTemp[0], 36);
  for (const SeenRequest& r : devices_->requests) {
    EXPECT_EQ(r.device, "\\\\.\\SMARTVSD");
    EXPECT_LE(r.drive, 1) << "the scan stops at the first disk";
  }

  devices_->requests.clear();
  ASSERT_TRUE(RefreshDisks());
  EXPECT_EQ(ReadDataRequests(*devices_), (std::vector<std::pair<std::string, int>>{{"\\\\.\\SMARTVSD", 1}}));
  EXPECT_EQ(DiskList.DiskTemp[0], 37);
  EXPECT_TRUE(messageBoxes_.empty());
  CloseSmart();
  EXPECT_FALSE(DriverHandleOpen());
}

TEST_F(DriverRoute, TheFirstDiskThatIdentifiesItselfIsTakenWithOrWithoutATemperature) {
  UseBoard("9x", R"([
    {"drive": 0, "model": "NO TEMPERATURE", "temperatureAttribute": false},
    {"drive": 1, "model": "SECOND", "temperature": 40}
  ])");
  Ship();
  ASSERT_TRUE(InitSmart(install_.path()));
  ASSERT_EQ(SmartRoute(), SmartRouteKind::kDriver);
  ASSERT_TRUE(ScanDisks());
  EXPECT_EQ(DiskList.DiskCount, 1);
  EXPECT_EQ(DiskList.DriveNumber[0], 0);
  EXPECT_EQ(DiskList.DiskTemp[0], kNoDiskTemperature);
  EXPECT_EQ(DiskList.DiskModel[0].Text(), "NO TEMPERATURE");
}

TEST_F(DriverRoute, ADriverInPlaceOpensWithoutACopy) {
  UseBoard("9x", R"([{"drive": 0, "temperature": 30}])");
  std::filesystem::create_directories(platform::SystemDirectory() + "/iosubsys");
  WriteFileBytes(Installed(), {'O', 'L', 'D'});
  ASSERT_TRUE(InitSmart(install_.path()));
  EXPECT_EQ(ReadFileText(Installed()), "OLD");
  EXPECT_TRUE(ScanDisks());
  EXPECT_EQ(DiskList.DiskTemp[0], 30);
}

TEST_F(DriverRoute, AMissingDriverFileGivesTheCopyError) {
  UseBoard("9x", R"([{"drive": 0, "temperature": 30}])");
  EXPECT_FALSE(InitSmart(install_.path()));
  EXPECT_EQ(SmartRoute(), SmartRouteKind::kNone);
  const std::string expected = "Corvane|Copy Error!\n\rSource : " + install_.path() +
                               "\\drv\\smartvsd.vxd\n\rDest : " + platform::SystemDirectory() +
                               "\\iosubsys\\smartvsd.vxd|2";
  EXPECT_EQ(messageBoxes_, std::vector<std::string>{expected});
  EXPECT_FALSE(ScanDisks());
}

TEST_F(DriverRoute, ADriverThatStillWillNotOpenEndsWithoutAMessage) {
  UseBoard("9x", "[]");
  Ship();
  // Disks of the NT family: no SMARTVSD device, whatever is copied.
  platform::SetDeviceBackend(emulator::MakeDiskBackend({}, false));
  EXPECT_FALSE(InitSmart(install_.path()));
  EXPECT_EQ(ReadFileText(Installed()), "VXD");
  EXPECT_TRUE(messageBoxes_.empty());
  EXPECT_FALSE(DriverHandleOpen());
}

// The service's value as the monitor reads it after a request.
class ServiceValue : public SmartTest {
 protected:
  void Write(const std::vector<std::uint8_t>& bytes) {
    platform::RegistryKey key;
    ASSERT_EQ(key.Open(kSysDataKey, true, true), platform::kErrorSuccess);
    ASSERT_EQ(key.WriteBinary(kSysDataValue, bytes), platform::kErrorSuccess);
  }
  static std::vector<std::uint8_t> Record(std::size_t length) {
    SysData rec;
    rec.DiskCount = 2;
    rec.DiskTemp[0] = 40;
    rec.DiskTemp[1] = 50;
    rec.DiskModel[1].Set("FROM SERVICE");
    rec.DriveCount = 2;
    rec.DriveNumber[0] = 0;
    rec.DriveNumber[1] = 3;
    const auto bytes = SerializeSysData(rec);
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)};
  }
  void Before() {
    DiskList = {};
    DiskList.DiskCount = 1;
    DiskList.DiskTemp[0] = 33;
    DiskList.DriveCount = 1;
    DiskList.DriveNumber[0] = 5;
  }
};

TEST_F(ServiceValue, TheScanReadsAllItCarriesAndTheRefreshLeavesTheDriveNumbers) {
  Param.Slots[kSlotHd0 + 1].Correction = 1.2f;
  Write(Record(610));
  Before();
  ASSERT_TRUE(ReadServiceRecord(kSysDataScanLength));
  EXPECT_EQ(DiskList.DiskCount, 2);
  EXPECT_EQ(DiskList.DiskTemp[0], 40);
  EXPECT_EQ(DiskList.DiskTemp[1], 52);
  EXPECT_EQ(DiskList.DiskModel[1].Text(), "FROM SERVICE");
  EXPECT_EQ(DiskList.DriveCount, 2);
  EXPECT_EQ(DiskList.DriveNumber[1], 3);

  Write(Record(601));
  Before();
  ASSERT_TRUE(ReadServiceRecord(kSysDataRefreshLength));
  EXPECT_EQ(DiskList.DiskCount, 2);
  EXPECT_EQ(DiskList.DiskTemp[1], 52) << "each read brings a raw value: the correction is added once";
  EXPECT_EQ(DiskList.DriveCount, 1);
  EXPECT_EQ(DiskList.DriveNumber[0], 5);
  EXPECT_TRUE(messageBoxes_.empty());
}

TEST_F(ServiceValue, ATooLongOrNonBinaryValueIsRefusedAndTheListStaysAsItWas) {
  const std::vector<std::uint8_t> before = [this] {
    Before();
    const auto bytes = SerializeSysData(DiskList);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }();
  struct Case {
    const char* what;
    std::size_t capacity;
    std::vector<std::uint8_t> value;
  };
  const Case cases[] = {
      {"611 bytes for the scan", kSysDataScanLength, std::vector<std::uint8_t>(611, 1)},
      {"610 bytes for a refresh", kSysDataRefreshLength, Record(610)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messageBoxes_.clear();
    Write(c.value);
    Before();
    EXPECT_FALSE(ReadServiceRecord(c.capacity));
    const auto after = SerializeSysData(DiskList);
    EXPECT_EQ(std::vector<std::uint8_t>(after.begin(), after.end()), before);
    EXPECT_EQ(messageBoxes_, std::vector<std::string>{"Corvane|Invalid data type for 'sysdata'|3"});
  }

  platform::RegistryKey key;
  ASSERT_EQ(key.Open(kSysDataKey, true, true), platform::kErrorSuccess);
  ASSERT_EQ(key.WriteString(kSysDataValue, "not binary"), platform::kErrorSuccess);
  messageBoxes_.clear();
  Before();
  EXPECT_FALSE(ReadServiceRecord(kSysDataScanLength));
  EXPECT_EQ(DiskList.DiskTemp[0], 33);
  EXPECT_EQ(messageBoxes_.size(), 1u);
}

TEST_F(ServiceValue, AMissingValueReadsNothingAndAShortOneOnlyWhatItHolds) {
  Before();
  EXPECT_TRUE(ReadServiceRecord(kSysDataScanLength));  // no key
  EXPECT_EQ(DiskList.DiskTemp[0], 33);
  // Five bytes: the count and the first temperature only; the rest stays.
  Param.Slots[kSlotHd0 + 1].Correction = 4.0f;
  Write({3, 45, 0, 0, 0});
  EXPECT_TRUE(ReadServiceRecord(kSysDataRefreshLength));
  EXPECT_EQ(DiskList.DiskCount, 3);
  EXPECT_EQ(DiskList.DiskTemp[0], 45);
  EXPECT_EQ(DiskList.DiskTemp[1], 0) << "a temperature the value did not carry gets no correction";
  EXPECT_TRUE(messageBoxes_.empty());
}

// A refresh's answer listing these disks (model, serial, raw temperature) in this order.
std::vector<std::uint8_t> Listing(
    const std::vector<std::tuple<const char*, const char*, std::int32_t>>& disks) {
  SysData rec;
  rec.DiskCount = static_cast<std::uint8_t>(disks.size());
  for (std::size_t i = 0; i < disks.size(); ++i) {
    rec.DiskModel[i].Set(std::get<0>(disks[i]));
    rec.DiskSerial[i].Set(std::get<1>(disks[i]));
    rec.DiskTemp[i] = std::get<2>(disks[i]);
  }
  const auto bytes = SerializeSysData(rec);
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kSysDataRefreshLength)};
}

TEST_F(ServiceValue, ARowKeepsItsOwnDiskWhateverAnotherCallersScanDidToTheServicesList) {
  Param.Slots[kSlotHd0 + 1].Correction = 2.0f;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> answer;
    std::int32_t row0, row1;
  };
  const Case cases[] = {
      {"both where the scan put them", Listing({{"DISK-A", "SA", 40}, {"DISK-B", "SB", 41}}), 40, 43},
      {"A gone, B moved up", Listing({{"DISK-B", "SB", 42}}), 30, 44},
      {"the two swapped", Listing({{"DISK-B", "SB", 45}, {"DISK-A", "SA", 46}}), 46, 47},
      {"other disks only", Listing({{"DISK-C", "SC", 50}, {"DISK-D", "SD", 51}}), 30, 31},
      {"A's model with another serial", Listing({{"DISK-A", "SX", 60}}), 30, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskList = {};
    DiskList.DiskCount = 2;
    DiskList.DriveCount = 2;
    DiskList.DriveNumber[1] = 2;
    DiskList.DiskModel[0].Set("DISK-A");
    DiskList.DiskSerial[0].Set("SA");
    DiskList.DiskModel[1].Set("DISK-B");
    DiskList.DiskSerial[1].Set("SB");
    DiskList.DiskTemp[0] = 30;
    DiskList.DiskTemp[1] = 31;
    MergeServiceRefresh(c.answer);
    EXPECT_EQ(DiskList.DiskTemp[0], c.row0);
    EXPECT_EQ(DiskList.DiskTemp[1], c.row1);
    EXPECT_EQ(DiskList.DiskCount, 2);
    EXPECT_EQ(DiskList.DriveCount, 2);
    EXPECT_EQ(DiskList.DriveNumber[1], 2);
    EXPECT_EQ(DiskList.DiskModel[0].Text(), "DISK-A");
  }
}

}  // namespace
