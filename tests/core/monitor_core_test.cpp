// SPDX-License-Identifier: Apache-2.0
// The window-free start-up and shutdown on a shipped board: what the chip
// search binds, what settings.dat overrides, the latches, a machine without
// port access, and the fans and bus locks at the end.

#include "core/monitor_core.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "emulator/board.h"
#include "emulator/disks.h"
#include "hardware/fancontrol.h"
#include "hardware/portio.h"
#include "hardware/update.h"
#include "platform/device.h"
#include "platform/ports.h"
#include "platform/registry.h"
#include "settings/chiplist.h"
#include "settings/defaults.h"
#include "settings/installdir.h"
#include "settings/param.h"
#include "settings/settingsfile.h"
#include "smart/smart_access.h"
#include "tests/support/temp_root.h"

namespace {

class MonitorCoreTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    platform::RegistryKey key;
    ASSERT_EQ(key.Open(kProductKey, true, true), platform::kErrorSuccess);
    ASSERT_EQ(key.WriteString("PATH", install_.path()), platform::kErrorSuccess);
    Param = {};
    ChipList = {};
    DiskList = {};
    ResetFanControlState();
    platform::SetDeviceBackend(emulator::MakeDiskBackend({}, false));
  }

  void TearDown() override {
    StopMonitor();
    platform::SetPortBackend(nullptr);
    platform::SetDeviceBackend(nullptr);
    TempRootTest::TearDown();
  }

  void UseBoard(const std::string& file) {
    std::string error;
    auto board = emulator::LoadBoard(std::string(CORVANE_BOARDS_DIR) + "/" + file, error);
    ASSERT_TRUE(board) << error;
    emulator::InstallBoardBackends(board);
  }

  void StoreSettings(const ParamRecord& param) {
    const ParamBytes bytes = SerializeParam(param);
    WriteFileBytes(install_.File("settings.dat"), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }

  static std::uint8_t IsaRegister(std::uint8_t index) {
    IndexedWrite(IsaIndexPort, 0x4E, 0x00);
    return IndexedRead(IsaIndexPort, index);
  }

  TempDir install_;
};

TEST_F(MonitorCoreTest, StoredBindingsWinOverTheSearchAndLatchesAreCleared) {
  UseBoard("w83627hf.json");
  // A first run: the search's bindings, the first cycle's readings.
  const MonitorStart first = StartMonitor();
  ASSERT_TRUE(first.ports);
  ASSERT_EQ(ChipList.Count, 1u);
  ASSERT_EQ(Param.Slots[kSlotCpu].Chip, 0);
  const std::uint8_t searched = Param.Slots[kSlotCpu].Sensor;
  EXPECT_EQ(ChipList.Chips[0].Temps[searched], 47);
  StopMonitor();

  // settings.dat names another sensor and was saved while an alarm was raised.
  ParamRecord stored = Param;
  stored.Slots[kSlotCpu].Sensor = searched == 1 ? 3 : 1;
  stored.Slots[kSlotSys].AlarmActive = 1;
  StoreSettings(stored);
  Param = {};
  ASSERT_TRUE(StartMonitor().ports);
  EXPECT_EQ(Param.Slots[kSlotCpu].Sensor, stored.Slots[kSlotCpu].Sensor);
  EXPECT_EQ(Param.Slots[kSlotSys].AlarmActive, 0);
  EXPECT_TRUE(IsaMutex.IsOpen());
  EXPECT_TRUE(SmbusMutex.IsOpen());
}

// Settings saved on a machine where no chip could be read yet hold every
// sensor slot unbound; once the chips are there, those slots take what the
// search finds, while the user's own choices in the file stay.
TEST_F(MonitorCoreTest, SlotsSavedUnboundTakeTheChipsFoundLaterAndChoicesStay) {
  StartMonitor();  // no board: nothing to read
  ASSERT_EQ(ChipList.Count, 0u);
  SaveSettings();  // "OK" in the options
  StopMonitor();
  ParamRecord saved;
  DeserializeParam(ReadFileBytes(install_.File("settings.dat")), saved);
  ASSERT_EQ(saved.Slots[kSlotCpu].Chip, kNotBound);

  // What the search binds on the board, with no file in the way.
  UseBoard("w83627hf.json");
  std::filesystem::remove(install_.File("settings.dat"));
  Param = {};
  ASSERT_TRUE(StartMonitor().ports);
  const ParamRecord searched = Param;
  ASSERT_EQ(searched.Slots[kSlotCpu].Chip, 0);
  ASSERT_NE(searched.FanControl[0].PwmOutput, kNotBound);
  StopMonitor();

  // The empty machine's file, with choices a user made since.
  saved.Slots[kSlotSys].Shown = 0;  // hidden by its "show" box
  saved.Slots[kSlotCpu].Chip = 0;   // bound to the chip that is there,
  saved.Slots[kSlotCpu].Sensor = searched.Slots[kSlotCpu].Sensor == 1 ? 3 : 1;  // to another sensor
  saved.Slots[kSlotAux].Chip = 4;                                               // a chip that is gone
  saved.Slots[kSlotCpu].AlarmMax = 55;
  StoreSettings(saved);
  Param = {};
  ASSERT_TRUE(StartMonitor().ports);
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    SCOPED_TRACE(kSlotNames[slot]);
    const SensorSlot& now = Param.Slots[slot];
    if (KindOfSlot(slot) == SlotKind::kDisk || slot == kSlotCpu) continue;
    EXPECT_EQ(now.Chip, searched.Slots[slot].Chip);
    if (searched.Slots[slot].Chip != kNotBound) {
      EXPECT_EQ(now.Sensor, searched.Slots[slot].Sensor);
    }
  }
  EXPECT_EQ(Param.Slots[kSlotCpu].Chip, 0);
  EXPECT_EQ(Param.Slots[kSlotCpu].Sensor, saved.Slots[kSlotCpu].Sensor);
  EXPECT_EQ(Param.Slots[kSlotCpu].AlarmMax, 55);
  EXPECT_EQ(Param.Slots[kSlotSys].Shown, 0);
  for (std::size_t n = 0; n < kFanControlCount; ++n)
    EXPECT_EQ(Param.FanControl[n].PwmOutput, searched.FanControl[n].PwmOutput) << n;
}

TEST_F(MonitorCoreTest, WithoutPortAccessTheSlotsKeepTheirStoredChipsAndStartUpGoesOn) {
  SetDefaults();
  ParamRecord stored = Param;
  stored.Slots[kSlotCpu].Chip = 2;
  StoreSettings(stored);
  Param = {};
  const MonitorStart started = StartMonitor();  // no board: the ports are refused
  EXPECT_FALSE(started.ports);
  EXPECT_EQ(ChipList.Count, 0u);
  EXPECT_EQ(Param.Slots[kSlotCpu].Chip, 2);
  EXPECT_EQ(Param.Slots[kSlotSys].Chip, kNotBound);
  EXPECT_EQ(DiskList.DiskCount, 0);
  EXPECT_TRUE(IsaMutex.IsOpen());
  StopMonitor();
  EXPECT_FALSE(IsaMutex.IsOpen());
}

TEST_F(MonitorCoreTest, StopPutsDrivenFansBackToFullSpeedThenClosesTheBusLocks) {
  UseBoard("w83627hf.json");
  ASSERT_TRUE(StartMonitor().ports);
  // CpuFan follows the Sys temperature around its own value: half speed on output 0.
  ASSERT_EQ(Param.Slots[kSlotSys].Chip, 0);
  FanControlRec& fc = Param.FanControl[0];
  fc.Source = kSourceSys;
  fc.Nominal = ChipList.Chips[0].Temps[Param.Slots[kSlotSys].Sensor];
  fc.Enabled = 1;
  UpdateCycle();
  ASSERT_EQ(IsaRegister(0x5A), 128);
  StopMonitor();
  EXPECT_EQ(IsaRegister(0x5A), 255);
  EXPECT_FALSE(IsaMutex.IsOpen());
  EXPECT_FALSE(SmbusMutex.IsOpen());
  EXPECT_FALSE(ServiceHandleKept());
}

}  // namespace
