// SPDX-License-Identifier: Apache-2.0
#include "hardware/update.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <vector>

#include "hardware/binding.h"
#include "hardware/bus_lock.h"
#include "hardware/chipkind.h"
#include "hardware/readout.h"
#include "tests/hardware/hardware_fixture.h"
#include "tests/support/lock_holder.h"

namespace {

class UpdateCycleTest : public HardwareTest {
 protected:
  // A W83627HF on the ISA pair reading 40 °C on sensor 1 and 5.0 V on sensor 1.
  void SetUp() override {
    HardwareTest::SetUp();
    chip_ = PlugIsa();
    chip_->Set(0x27, 40);
    chip_->Set(0x20, 250);  // 4.0 V (A)
    ListChip(chip_kind::kW83627HF, kBusIsa);
    for (SensorSlot& s : Param.Slots) s.Chip = kNotBound;
  }
  void Bind(SlotIndex slot, std::uint8_t chip, std::uint8_t sensor, float correction) {
    Param.Slots[slot].Chip = chip;
    Param.Slots[slot].Sensor = sensor;
    Param.Slots[slot].Correction = correction;
  }
  std::shared_ptr<FakeChip> chip_;
};

TEST_F(UpdateCycleTest, TemperatureCorrectionsTakeTheirCeiling) {
  struct Case {
    float correction;
    std::int32_t temp;
  };
  const Case cases[] = {{-2.5f, 38}, {1.2f, 42}, {0.0f, 40}, {-0.4f, 40}, {3.0f, 43}};
  for (const Case& c : cases) {
    Bind(kSlotCpu, 0, 1, c.correction);
    UpdateCycle();
    EXPECT_EQ(ChipList.Chips[0].Temps[1], c.temp) << c.correction;
  }
}

// The correction is applied to the fresh reading of each cycle, never on top of the last one.
TEST_F(UpdateCycleTest, CorrectionsDoNotAccumulateAndTwoSlotsOnOneSensorAdd) {
  Bind(kSlotCpu, 0, 1, 2.0f);
  Bind(kSlotAux, 0, 1, -0.5f);  // ceiling 0
  Bind(kSlotSys, 0, 1, 1.0f);
  Bind(kSlotVCoreA, 0, 1, 0.25f);
  Bind(kSlotVCoreB, 0, 1, 0.5f);
  for (int cycle = 0; cycle < 3; ++cycle) {
    UpdateCycle();
    EXPECT_EQ(ChipList.Chips[0].Temps[1], 43);
    EXPECT_FLOAT_EQ(ChipList.Chips[0].Volts[1], 4.75f);
  }
}

// Bindings from a settings file of another machine: nothing is corrected, and
// nothing outside the readings arrays or beyond Count changes.
TEST_F(UpdateCycleTest, InvalidBindingsAreNeverCorrected) {
  ChipList.Chips[1].Temps[1] = 7;  // an entry beyond Count
  ChipList.Chips[1].Volts[1] = 7.0f;
  const struct {
    SlotIndex slot;
    std::uint8_t chip, sensor;
  } bad[] = {
      {kSlotCpu, 1, 1},     {kSlotSys, 7, 1},   {kSlotAux, 0, 0}, {kSlotCpu, 0, 5},   {kSlotVCoreA, 1, 1},
      {kSlotVCoreB, 0, 11}, {kSlot3V3, 200, 1}, {kSlot5V, 0, 0},  {kSlotSys, 254, 2},
  };
  UpdateCycle();
  const ChipListRecord before = ChipList;
  for (const auto& b : bad) {
    Bind(b.slot, b.chip, b.sensor, 5.0f);
    if (KindOfSlot(b.slot) == SlotKind::kTemp) {
      EXPECT_EQ(BoundTemp(Param.Slots[b.slot]), nullptr);
    }
    if (KindOfSlot(b.slot) == SlotKind::kVolt) {
      EXPECT_EQ(BoundVolt(Param.Slots[b.slot]), nullptr);
    }
    for (int cycle = 0; cycle < 3; ++cycle) UpdateCycle();
    for (std::size_t c = 0; c < kMaxChips; ++c) {
      EXPECT_EQ(ChipList.Chips[c].Temps, before.Chips[c].Temps) << int{b.chip} << "/" << int{b.sensor};
      EXPECT_EQ(ChipList.Chips[c].Volts, before.Chips[c].Volts) << int{b.chip} << "/" << int{b.sensor};
    }
    Param.Slots[b.slot].Chip = kNotBound;
  }
}

// A damaged correction neither overflows the reading nor makes it garbage.
TEST_F(UpdateCycleTest, ExtremeCorrectionsStayWithinRange) {
  Bind(kSlotCpu, 0, 1, 1e30f);
  UpdateCycle();
  EXPECT_EQ(ChipList.Chips[0].Temps[1], std::numeric_limits<std::int32_t>::max());
  Bind(kSlotCpu, 0, 1, -1e30f);
  UpdateCycle();
  EXPECT_EQ(ChipList.Chips[0].Temps[1], std::numeric_limits<std::int32_t>::min());
  Bind(kSlotCpu, 0, 1, std::numeric_limits<float>::quiet_NaN());
  UpdateCycle();
  EXPECT_EQ(ChipList.Chips[0].Temps[1], 40);
}

TEST_F(UpdateCycleTest, DisplayHookRunsAfterCorrectionsEvenWithoutChips) {
  Bind(kSlotCpu, 0, 1, 1.0f);
  std::int32_t seen = 0;
  int calls = 0;
  SetUpdateCycleDisplayHook([&] {
    seen = ChipList.Chips[0].Temps[1];
    ++calls;
  });
  UpdateCycle();
  EXPECT_EQ(seen, 41);
  ChipList.Count = 0;
  UpdateCycle();
  EXPECT_EQ(calls, 2);
  SetUpdateCycleDisplayHook({});
  UpdateCycle();
  EXPECT_EQ(calls, 2);
}

// Another process keeps a bus lock: a cycle skips the chips behind it after one
// short wait in all (not 5000 ms per access, readouts and fan writes alike),
// marks them not fresh and leaves their corrected readings as they were; the
// chip on the free bus is read and corrected as usual.
TEST_F(UpdateCycleTest, ABusHeldElsewhereCostsOneShortWaitAndLeavesItsChipsNotFresh) {
  auto smbus = PlugSmbus(0x2D);
  ListChip(chip_kind::kW83627HF, kBusSmbus, 0x2D);
  Bind(kSlotCpu, 0, 1, 2.0f);
  Bind(kSlotSys, 1, 1, 1.0f);
  for (std::uint8_t n = 0; n < 2; ++n) {
    Param.Slots[kSlotCpu + n].Shown = 1;
    Param.Slots[kSlotCpuFan + n].Chip = n;
    Param.FanControl[n] = FanControlRec{static_cast<std::uint8_t>(kSourceCpu + n), 0, 1, 0};
  }
  const struct {
    const char* what;
    std::vector<const char*> held;
    bool isaFresh, smbusFresh;
  } cases[] = {
      {"ISA held", {kIsaMutexName}, false, true},
      {"SMBus held", {kSmbusMutexName}, true, false},
      {"both held", {kIsaMutexName, kSmbusMutexName}, false, false},
  };
  std::uint8_t raw = 40;
  for (const auto& c : cases) {
    chip_->Set(0x27, raw);
    smbus->Set(0x27, static_cast<std::uint8_t>(raw + 10));
    UpdateCycle();
    ASSERT_TRUE(ChipReadingsFresh(0) && ChipReadingsFresh(1)) << c.what;
    ASSERT_EQ(ChipList.Chips[0].Temps[1], raw + 2) << c.what;
    ASSERT_EQ(ChipList.Chips[1].Temps[1], raw + 11) << c.what;

    chip_->Set(0x27, static_cast<std::uint8_t>(raw + 5));
    smbus->Set(0x27, static_cast<std::uint8_t>(raw + 15));
    std::vector<std::unique_ptr<LockHolder>> holders;
    for (const char* name : c.held) holders.push_back(std::make_unique<LockHolder>(BusLockFile(name)));
    for (const auto& h : holders) ASSERT_TRUE(h->held()) << c.what;
    const auto start = std::chrono::steady_clock::now();
    for (int cycle = 0; cycle < 2; ++cycle) UpdateCycle();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_LT(took, kBusMutexTimeoutMs) << c.what;
    EXPECT_EQ(ChipReadingsFresh(0), c.isaFresh) << c.what;
    EXPECT_EQ(ChipReadingsFresh(1), c.smbusFresh) << c.what;
    EXPECT_EQ(ChipList.Chips[0].Temps[1], c.isaFresh ? raw + 7 : raw + 2) << c.what;
    EXPECT_EQ(ChipList.Chips[1].Temps[1], c.smbusFresh ? raw + 16 : raw + 11) << c.what;
    raw = static_cast<std::uint8_t>(raw + 20);
  }
}

}  // namespace
