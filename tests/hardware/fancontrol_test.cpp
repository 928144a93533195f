// SPDX-License-Identifier: Apache-2.0
#include "hardware/fancontrol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "hardware/chipkind.h"
#include "hardware/fan_owner.h"
#include "hardware/portio.h"
#include "hardware/update.h"
#include "platform/named_mutex.h"
#include "settings/installdir.h"
#include "settings/switches.h"
#include "tests/hardware/hardware_fixture.h"
#include "tests/support/lock_holder.h"
#include "tests/support/stepping_clock.h"

namespace {

TEST(FanControlTablesTest, DutyRampAroundTheNominalTemperature) {
  const std::int32_t nominal = 40;
  const struct {
    std::int32_t temp, duty;
    std::uint8_t pwm;
  } cases[] = {
      {30, 0, 0},    {35, 0, 0},     {36, 10, 26},   {37, 20, 51},  {38, 31, 80},
      {39, 40, 102}, {40, 50, 128},  {41, 61, 156},  {42, 70, 179}, {43, 80, 204},
      {44, 90, 230}, {45, 100, 255}, {90, 100, 255},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DutyFromTemp(c.temp, nominal), c.duty) << c.temp;
    EXPECT_EQ(PwmByteFromDuty(c.duty), c.pwm) << c.duty;
  }
  // Far-off values from a damaged settings file do not overflow the difference.
  EXPECT_EQ(DutyFromTemp(std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()),
            100);
  EXPECT_EQ(DutyFromTemp(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()),
            0);
}

TEST(FanControlTablesTest, PwmRegistersByKind) {
  const struct {
    std::uint16_t kind;
    std::uint8_t output;
    int reg;  // -1: none
  } cases[] = {
      {chip_kind::kW83782D, 2, 0x5E},   {chip_kind::kW83782D, 3, -1},    {chip_kind::kW83627EHF, 3, 0x61},
      {chip_kind::kW83627THF, 1, 0x03}, {chip_kind::kW83637HF, 2, 0x11}, {chip_kind::kW83627HF, 1, 0x5B},
      {chip_kind::kW83627HF, 2, -1},    {chip_kind::kW83783S, 0, 0x5A},  {chip_kind::kW83697HF, 1, 0x5B},
      {chip_kind::kW83781D, 0, -1},     {chip_kind::kIte8712F, 0, -1},   {chip_kind::kW83627HF, 255, -1},
  };
  for (const auto& c : cases) {
    const std::optional<std::uint8_t> reg = PwmRegister(c.kind, c.output);
    EXPECT_EQ(reg ? int{*reg} : -1, c.reg) << c.kind << " output " << int{c.output};
  }
}

class FanControlTest : public HardwareTest {
 protected:
  void SetUp() override {
    HardwareTest::SetUp();
    isa_ = PlugIsa();
    isa_->Set(0x27, 41);
    ListChip(chip_kind::kW83627HF, kBusIsa);
    Prepare();
  }
  // The CPU slot bound to the W83627HF's sensor 1, every slot shown, no fan controlled.
  void Prepare() {
    ResetFanControlState();
    for (SensorSlot& s : Param.Slots) {
      s.Chip = kNotBound;
      s.Shown = 1;
    }
    Param.Slots[kSlotCpu].Chip = 0;
    Param.Slots[kSlotCpu].Sensor = 1;
    for (FanControlRec& r : Param.FanControl) {
      r.Source = kSourceCpu;
      r.Nominal = 40;
      r.Enabled = 0;
      r.PwmOutput = kNotBound;
    }
    ChipList.FanDuty.fill(100);
  }
  void Control(std::size_t record, SlotIndex fanSlot, std::uint8_t chip, std::uint8_t output) {
    Param.FanControl[record].Enabled = 1;
    Param.FanControl[record].PwmOutput = output;
    Param.Slots[fanSlot].Chip = chip;
  }
  std::shared_ptr<FakeChip> isa_;
};

TEST_F(FanControlTest, WritesTheDutyAfterSelectingBankZero) {
  Control(1, kSlotSysFan, 0, 1);
  ChipList.Chips[0].Temps[1] = 41;
  isa_->Set(0x4E, 0x02);
  isa_->ClearLog();
  FanControlPass();
  EXPECT_EQ(isa_->Log(), (std::vector<std::string>{"W4E=00", "W5B=9C"}));
  EXPECT_EQ(ChipList.FanDuty[2], 61);
  EXPECT_EQ(ChipList.FanDuty[1], 100);
}

// The later fan slot of CpuFan..AuxFan2 wins an output both drive.
TEST_F(FanControlTest, TwoFansOnOneOutputLaterSlotWins) {
  Control(0, kSlotCpuFan, 0, 0);
  Control(4, kSlotSysFan2, 0, 0);
  Param.FanControl[4].Nominal = 45;
  for (int cycle = 0; cycle < 2; ++cycle) {
    UpdateCycle();
    EXPECT_EQ(isa_->Get(0x5A), 26);  // 41 - 45 = -4: 10 %
    EXPECT_EQ(ChipList.FanDuty[1], 61);
    EXPECT_EQ(ChipList.FanDuty[5], 10);
  }
}

TEST_F(FanControlTest, RecordsThatMustNotActWriteNothing) {
  struct Case {
    const char* what;
    void (*setup)();
  };
  const Case cases[] = {
      {"not enabled", [] { Param.FanControl[0].Enabled = 0; }},
      {"source slot hidden", [] { Param.Slots[kSlotCpu].Shown = 0; }},
      {"source slot unbound", [] { Param.Slots[kSlotCpu].Chip = kNotBound; }},
      {"source beyond Count", [] { Param.Slots[kSlotCpu].Chip = 3; }},
      {"source sensor outside Temps", [] { Param.Slots[kSlotCpu].Sensor = 9; }},
      {"other source code", [] { Param.FanControl[0].Source = 19; }},
      {"fan slot unbound", [] { Param.Slots[kSlotCpuFan].Chip = kNotBound; }},
      {"fan slot beyond Count", [] { Param.Slots[kSlotCpuFan].Chip = 1; }},
      {"fan slot chip 200", [] { Param.Slots[kSlotCpuFan].Chip = 200; }},
      {"no PWM output", [] { Param.FanControl[0].PwmOutput = kNotBound; }},
      {"output without register", [] { Param.FanControl[0].PwmOutput = 2; }},
  };
  for (const Case& c : cases) {
    Prepare();
    Control(0, kSlotCpuFan, 0, 0);
    c.setup();
    isa_->Set(0x5A, 0x11);
    isa_->Set(0x5B, 0x11);
    UpdateCycle();
    EXPECT_EQ(isa_->Get(0x5A), 0x11) << c.what;
    EXPECT_EQ(isa_->Get(0x5B), 0x11) << c.what;
    isa_->ClearLog();
    RestoreFans();
    EXPECT_TRUE(isa_->Log().empty()) << c.what;
  }
}

TEST_F(FanControlTest, IteGetsNoPwmWrite) {
  ChipList.Chips[0].Kind = chip_kind::kIte8712F;
  ChipList.Chips[0].Temps[1] = 41;
  Control(0, kSlotCpuFan, 0, 0);
  isa_->ClearLog();
  FanControlPass();
  EXPECT_TRUE(isa_->Log().empty());
  EXPECT_EQ(ChipList.FanDuty[1], 61);
}

// Every (chip, output) written goes back to full speed, whichever chip the
// CpuFan slot names; outputs never written are left alone.
TEST_F(FanControlTest, RestoreFansRestoresEveryWrittenOutputOnEveryChip) {
  auto second = PlugSmbus(0x2D);
  ListChip(chip_kind::kW83627EHF, kBusSmbus, 0x2D);
  Control(0, kSlotCpuFan, 0, 0);
  Control(1, kSlotSysFan, 1, 3);
  Control(2, kSlotAuxFan, 1, 1);
  UpdateCycle();
  EXPECT_EQ(isa_->Get(0x5A), 156);
  EXPECT_EQ(second->Get(0x61), 156);
  EXPECT_EQ(second->Get(0x03), 156);

  Param.Slots[kSlotCpuFan].Chip = kNotBound;  // restoring does not depend on today's bindings
  isa_->Set(0x4E, 0x05);
  second->ClearLog();
  RestoreFans();
  EXPECT_EQ(isa_->Get(0x5A), 255);
  EXPECT_EQ(isa_->Get(0x4E), 0);
  EXPECT_EQ(isa_->Get(0x5B), 0);
  EXPECT_EQ(second->Get(0x61), 255);
  EXPECT_EQ(second->Get(0x03), 255);
  EXPECT_EQ(second->Get(0x01), 0);
  EXPECT_EQ(second->Log(), (std::vector<std::string>{"W4E=00", "W03=FF", "W4E=00", "W61=FF"}));

  // The outputs stay remembered: a later restore writes them again.
  isa_->Set(0x5A, 7);
  RestoreFans();
  EXPECT_EQ(isa_->Get(0x5A), 255);
}

// Another process drives the machine's fans: this one writes no output, its
// rows show no power line, it says so once; once the other lets go it takes
// over, and its restore lets go in turn.
TEST_F(FanControlTest, AnotherFanControllerKeepsThisOneOffTheOutputs) {
  ChipList.Chips[0].Temps[1] = 41;
  Control(0, kSlotCpuFan, 0, 0);
  int notices = 0;
  SetFanElsewhereNotice([&notices] { ++notices; });
  auto holder = std::make_unique<LockHolder>(BusLockFile(kFanOwnerMutexName));
  ASSERT_TRUE(holder->held());
  isa_->Set(0x5A, 0x11);
  isa_->ClearLog();
  testing::internal::CaptureStderr();
  for (int cycle = 0; cycle < 3; ++cycle) FanControlPass();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(isa_->Log().empty());
  EXPECT_EQ(isa_->Get(0x5A), 0x11);
  EXPECT_FALSE(FanOutputDriven(0));
  EXPECT_TRUE(FanOutputDriven(1)) << "a record not enabled is not claimed";
  EXPECT_TRUE(FansOwnedElsewhere());
  EXPECT_EQ(notices, 1);
  const std::string text(kFanControlElsewhereText);
  ASSERT_NE(err.find(text), std::string::npos) << err;
  EXPECT_EQ(err.find(text), err.rfind(text)) << "said more than once: " << err;

  holder->Release();
  FanControlPass();
  EXPECT_EQ(isa_->Get(0x5A), 156);
  EXPECT_TRUE(FanOutputDriven(0));
  EXPECT_TRUE(OwnsFans());
  // Held by this process now: another cannot take it until the restore.
  const auto freeForOthers = [] {
    platform::NamedMutex other;
    return other.Create(kFanOwnerMutexName) && other.Wait(0);
  };
  EXPECT_FALSE(freeForOthers());
  RestoreFans();
  EXPECT_EQ(isa_->Get(0x5A), 255);
  EXPECT_FALSE(OwnsFans());
  EXPECT_TRUE(freeForOthers());
  SetFanElsewhereNotice(nullptr);
}

TEST_F(FanControlTest, SetPwmIgnoresChipsOutsideTheList) {
  isa_->ClearLog();
  SetPwm(1, 0, 50);
  SetPwm(8, 0, 50);
  SetPwm(255, 0, 50);
  RestoreFans();
  EXPECT_TRUE(isa_->Log().empty());
}

// Restores while another process keeps the ISA bus lock: the fans still end at
// full speed, after the whole bounded wait, and stderr and debug.txt say so; the
// next restore does not wait that long again; once the lock is free, a restore
// takes it as before and says nothing. The wait is measured by a clock that
// moves on at each reading, so it passes at once.
TEST_F(FanControlTest, RestoreWritesFullSpeedWhenAnotherProcessKeepsTheBusLock) {
  using Clock = SteppingClock::Clock;
  SteppingClock::Restart();
  SetFanRestoreClock(&SteppingClock::Now);
  const auto msSince = [](Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteppingClock::Now() - t).count();
  };
  TempDir install;
  InstallDir = install.path();
  DebugMode = true;
  Control(0, kSlotCpuFan, 0, 0);
  Control(1, kSlotSysFan, 0, 1);
  Param.FanControl[0].Nominal = Param.FanControl[1].Nominal = 100;
  UpdateCycle();
  ASSERT_EQ(isa_->Get(0x5A), 0);
  ASSERT_EQ(isa_->Get(0x5B), 0);

  LockHolder holder(BusLockFile(kIsaMutexName));
  ASSERT_TRUE(holder.held());
  for (int run = 0; run < 2; ++run) {
    isa_->Set(0x5A, 0);
    isa_->Set(0x5B, 0);
    isa_->Set(0x4E, 2);
    testing::internal::CaptureStderr();
    const Clock::time_point start = SteppingClock::Now();
    RestoreFans();
    const auto took = msSince(start);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(isa_->Get(0x5A), 255) << run;
    EXPECT_EQ(isa_->Get(0x5B), 255) << run;
    EXPECT_NE(err.find("the ISA bus lock was not free after"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line for both outputs: " << err;
    if (run == 0) {
      EXPECT_GE(took, kRestoreFansWaitMs);
    } else {
      EXPECT_LT(took, kRestoreFansWaitMs) << "the stuck lock is not waited for again";
    }
  }
  const std::string log = ReadFileText(install.File("debug.txt"));
  EXPECT_NE(log.find("Fan restore: the ISA bus lock was not free after"), std::string::npos) << log;

  holder.Release();
  isa_->Set(0x5A, 0);
  testing::internal::CaptureStderr();
  RestoreFans();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(isa_->Get(0x5A), 255);
  DebugMode = false;
}

// A holder that lets go during the wait: the restore keeps trying and writes
// under the lock, silently.
TEST_F(FanControlTest, RestoreWaitsForALockThatIsFreedInTime) {
  Control(0, kSlotCpuFan, 0, 0);
  Param.FanControl[0].Nominal = 100;
  UpdateCycle();
  ASSERT_EQ(isa_->Get(0x5A), 0);
  LockHolder holder(BusLockFile(kIsaMutexName));
  ASSERT_TRUE(holder.held());
  std::thread release([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.Release();
  });
  testing::internal::CaptureStderr();
  RestoreFans();
  const std::string err = testing::internal::GetCapturedStderr();
  release.join();
  EXPECT_EQ(err, "");
  EXPECT_EQ(isa_->Get(0x5A), 255);
}

}  // namespace
