// SPDX-License-Identifier: Apache-2.0
#include "corvanesvc/smart_service.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "emulator/disks.h"
#include "platform/beep.h"
#include "platform/registry.h"
#include "tests/support/temp_root.h"

using nlohmann::json;

namespace {

class SmartServiceTest : public TempRootTest {
 protected:
  void Board(const std::string& disks) {
    std::vector<emulator::DiskConfig> configs;
    std::string error;
    ASSERT_TRUE(emulator::ParseDisks(json::parse(disks), configs, error)) << error;
    platform::SetDeviceBackend(emulator::MakeDiskBackend(std::move(configs), false));
  }
  void TearDown() override {
    platform::SetDeviceBackend(nullptr);
    platform::SetBeepHandler({});
    TempRootTest::TearDown();
  }
  std::vector<std::uint8_t> Value() {
    platform::RegistryKey key;
    std::vector<std::uint8_t> bytes;
    if (key.Open(kSysDataKey, false, false) == platform::kErrorSuccess) key.ReadBinary(kSysDataValue, bytes);
    return bytes;
  }
  Tcorvanesvc service_;
};

TEST_F(SmartServiceTest, ScanListsEveryDiskThatIdentifiesItselfWithOrWithoutATemperature) {
  Board(R"([
    {"drive": 1, "model": "NO SMART", "smart": false},
    {"drive": 2, "model": "NEITHER 194 NOR 190 ON THIS ONE", "serial": "S2", "temperatureAttribute": false},
    {"drive": 4, "model": "AIRFLOW", "serial": "S4", "temperature": [30, 32], "temperatureId": 190},
    {"drive": 5, "model": "GOOD", "serial": "S5", "firmware": "F5", "temperature": 39}
  ])");
  service_.Control(kSmartServiceScan);
  const SysData& rec = service_.record();
  EXPECT_EQ(rec.DiskCount, 3);
  EXPECT_EQ(rec.DriveCount, 3);
  EXPECT_EQ(rec.DriveNumber[0], 2);
  EXPECT_EQ(rec.DriveNumber[1], 4);
  EXPECT_EQ(rec.DriveNumber[2], 5);
  EXPECT_EQ(rec.DiskTemp[0], kNoDiskTemperature);
  EXPECT_EQ(rec.DiskTemp[1], 30);
  EXPECT_EQ(rec.DiskTemp[2], 39);
  EXPECT_EQ(rec.DiskModel[0].Text(), "NEITHER 194 NOR 190 ON THIS ONE");
  EXPECT_EQ(rec.DiskModel[2].Text(), "GOOD");
  // Drive 1 refused SMART before identifying: its texts were never stored.
  EXPECT_EQ(Value().size(), kSysDataScanLength);
  const auto bytes = SerializeSysData(rec);
  EXPECT_EQ(Value(), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + kSysDataScanLength));

  // The short value carries the missing temperature too.
  service_.Control(kSmartServiceRefresh);
  SysData refreshed;
  ReadSysData(refreshed, Value());
  EXPECT_EQ(Value().size(), kSysDataRefreshLength);
  EXPECT_EQ(refreshed.DiskTemp[0], kNoDiskTemperature);
  EXPECT_EQ(refreshed.DiskTemp[1], 32);
}

TEST_F(SmartServiceTest, RefreshBeforeAnyScanWritesTheShortValueOfAnEmptyRecord) {
  Board(R"([{"drive": 0}])");
  service_.Control(kSmartServiceRefresh);
  EXPECT_EQ(Value(), std::vector<std::uint8_t>(kSysDataRefreshLength, 0));
}

TEST_F(SmartServiceTest, BeepAndOtherCodesLeaveTheRegistryAlone) {
  Board(R"([{"drive": 0}])");
  int beeps = 0;
  platform::SetBeepHandler([&beeps](unsigned type) {
    EXPECT_EQ(type, 0u);
    ++beeps;
  });
  for (std::uint32_t code : {kSmartServiceBeep, 200u, 1u, 237u}) service_.Control(code);
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(Value().empty());
  EXPECT_EQ(service_.record().DriveCount, 0);
}

Tcorvanesvc::Clock::time_point g_now{};

TEST_F(SmartServiceTest, AUserReachesTheDisksOncePerIntervalAndIsAnsweredFromTheRecordMeanwhile) {
  Board(R"([{"drive": 0, "model": "M", "temperature": [40, 44, 48, 52, 56]}])");
  service_.SetClock([] { return g_now; });
  const auto temp = [](const std::vector<std::uint8_t>& bytes) {
    SysData rec;
    ReadSysData(rec, bytes);
    return rec.DiskTemp[0];
  };
  constexpr std::uint32_t kUser = 1000;
  std::vector<std::uint8_t> answer = service_.Control(kSmartServiceScan, kUser);
  ASSERT_EQ(answer.size(), kSysDataScanLength);
  EXPECT_EQ(temp(answer), 40);
  // Too soon: the record as it stands, written again, no disk read.
  answer = service_.Control(kSmartServiceScan, kUser);
  EXPECT_EQ(answer.size(), kSysDataScanLength);
  EXPECT_EQ(temp(answer), 40);
  EXPECT_EQ(Value(), answer);
  // Refreshes have an interval of their own, and each user has his.
  EXPECT_EQ(temp(service_.Control(kSmartServiceRefresh, kUser)), 44);
  EXPECT_EQ(temp(service_.Control(kSmartServiceRefresh, kUser)), 44);
  EXPECT_EQ(temp(service_.Control(kSmartServiceRefresh, kUser + 1)), 48);
  g_now += Tcorvanesvc::kRefreshInterval;
  EXPECT_EQ(temp(service_.Control(kSmartServiceRefresh, kUser)), 52);
  // Root is not limited.
  EXPECT_EQ(temp(service_.Control(kSmartServiceScan, 0)), 56);
  g_now += Tcorvanesvc::kScanInterval;
  EXPECT_EQ(service_.Control(kSmartServiceScan, kUser).size(), kSysDataScanLength);
}

}  // namespace
