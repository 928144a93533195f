// SPDX-License-Identifier: Apache-2.0
// Every shipped board through DetectChips: the entries, their counts, the
// default bindings, and the readings of the first update cycle against the
// physical values the board sets.

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "hardware/detect.h"
#include "tests/boards/board_fixture.h"

namespace {

using nlohmann::json;

struct Entry {
  const char* name;
  std::uint16_t kind;
  std::uint8_t bus;
  std::uint8_t address;
  std::uint8_t temps, volts, fans, pwm;
};

struct Bind {
  SlotIndex slot;
  std::uint8_t chip;
  std::uint8_t sensor;
};

// A chip entry whose readings must equal what the board's chip object sets.
struct Readback {
  std::size_t entry;
  const char* chipPointer;  // JSON pointer into the board, e.g. "/isa" or "/smbus/0"
};

struct BoardCase {
  const char* file;
  std::vector<Entry> entries;
  std::vector<Bind> bindings;  // every other temperature, voltage and fan slot is unbound
  std::uint8_t pwmRecords;     // FanControl records 0..n-1 drive outputs 0..n-1, the rest none
  std::vector<Readback> readback;
};

std::vector<Bind> W9(std::uint8_t c, bool standby = true) {
  std::vector<Bind> b = {{kSlotCpu, c, 2},     {kSlotSys, c, 1},    {kSlotAux, c, 3},
                         {kSlotVCoreA, c, 1},  {kSlotVCoreB, c, 2}, {kSlot3V3, c, 3},
                         {kSlot5V, c, 4},      {kSlot12V, c, 5},    {kSlotMinus12V, c, 6},
                         {kSlotMinus5V, c, 7}, {kSlotCpuFan, c, 1}, {kSlotSysFan, c, 2},
                         {kSlotAuxFan, c, 3}};
  if (standby) {
    b.push_back({kSlot5VSB, c, 8});
    b.push_back({kSlotVBat, c, 9});
  }
  return b;
}

std::vector<Bind> AsusGroup(std::uint8_t c) {
  return {{kSlotSys, c, 1},    {kSlotVCoreA, c, 1}, {kSlotVCoreB, c, 2},   {kSlot3V3, c, 3},
          {kSlot5V, c, 4},     {kSlot12V, c, 5},    {kSlotMinus12V, c, 6}, {kSlotMinus5V, c, 7},
          {kSlotCpuFan, c, 1}, {kSlotSysFan, c, 2}, {kSlotAuxFan, c, 3}};
}

std::vector<Bind> Ite() {
  return {{kSlotCpu, 0, 2},    {kSlotSys, 0, 1},    {kSlotAux, 0, 3},   {kSlotVBat, 0, 1},
          {kSlotCpuFan, 0, 1}, {kSlotSysFan, 0, 2}, {kSlotAuxFan, 0, 3}};
}

std::vector<Bind> W697(std::uint8_t c) {
  return {{kSlotCpu, c, 2},  {kSlotSys, c, 1},  {kSlotVCoreA, c, 1},   {kSlot3V3, c, 2},
          {kSlot5V, c, 3},   {kSlot12V, c, 4},  {kSlotMinus12V, c, 5}, {kSlotMinus5V, c, 6},
          {kSlot5VSB, c, 7}, {kSlotVBat, c, 8}, {kSlotCpuFan, c, 1},   {kSlotSysFan, c, 2}};
}

std::vector<Bind> Thf() {
  return {{kSlotCpu, 0, 2},  {kSlotSys, 0, 1},    {kSlotAux, 0, 3},      {kSlotVCoreA, 0, 1},
          {kSlot3V3, 0, 2},  {kSlot5V, 0, 3},     {kSlotMinus12V, 0, 4}, {kSlot5VSB, 0, 5},
          {kSlotVBat, 0, 6}, {kSlotCpuFan, 0, 1}, {kSlotSysFan, 0, 2},   {kSlotAuxFan, 0, 3}};
}

std::vector<Bind> W637() {
  return {{kSlotCpu, 0, 2},   {kSlotSys, 0, 1},  {kSlotAux, 0, 3},    {kSlotVCoreA, 0, 1},
          {kSlot3V3, 0, 2},   {kSlot5V, 0, 3},   {kSlot12V, 0, 4},    {kSlotMinus12V, 0, 5},
          {kSlot5VSB, 0, 6},  {kSlotVBat, 0, 7}, {kSlotCpuFan, 0, 1}, {kSlotSysFan, 0, 2},
          {kSlotAuxFan, 0, 3}};
}

std::vector<Bind> Ehf() {
  return {{kSlotCpu, 0, 2},    {kSlotSys, 0, 1},    {kSlotAux, 0, 3},    {kSlotVCoreA, 0, 1},
          {kSlot3V3, 0, 2},    {kSlot12V, 0, 3},    {kSlot5VSB, 0, 4},   {kSlotVBat, 0, 5},
          {kSlotCpuFan, 0, 1}, {kSlotSysFan, 0, 2}, {kSlotAuxFan, 0, 3}, {kSlotCpuFan2, 0, 4},
          {kSlotSysFan2, 0, 5}};
}

// Replaces (or adds) the binding of one slot.
std::vector<Bind> With(std::vector<Bind> b, std::vector<Bind> over) {
  for (const Bind& o : over) {
    std::erase_if(b, [&](const Bind& x) { return x.slot == o.slot; });
    b.push_back(o);
  }
  return b;
}

const std::vector<BoardCase>& Cases() {
  static const std::vector<BoardCase> cases = {
      {"w83627hf.json", {{"W83627HF", 0x0021, 1, 0, 3, 9, 3, 2}}, W9(0), 2, {{0, "/isa"}}},
      // Bank 0 given as a dump: its readings are checked with the readouts.
      {"w83627hf-dump.json", {{"W83627HF", 0x0021, 1, 0, 3, 9, 3, 2}}, W9(0), 2, {}},
      {"w83781d.json", {{"W83781D", 0x0010, 2, 0x2D, 3, 7, 3, 0}}, W9(0, false), 0, {{0, "/smbus/0"}}},
      {"w83782d.json", {{"W83782D", 0x0030, 1, 0, 3, 9, 3, 3}}, W9(0), 3, {{0, "/isa"}}},
      {"w83783s.json",
       {{"W83783S", 0x0040, 1, 0, 2, 6, 3, 2}},
       {{kSlotCpu, 0, 2},
        {kSlotSys, 0, 1},
        {kSlotVCoreA, 0, 1},
        {kSlot3V3, 0, 2},
        {kSlot5V, 0, 3},
        {kSlot12V, 0, 4},
        {kSlotMinus12V, 0, 5},
        {kSlotMinus5V, 0, 6},
        {kSlotCpuFan, 0, 1},
        {kSlotSysFan, 0, 2},
        {kSlotAuxFan, 0, 3}},
       2,
       {{0, "/isa"}}},
      {"w83697hf.json", {{"W83697HF", 0x0060, 1, 0, 2, 8, 2, 2}}, W697(0), 2, {{0, "/isa"}}},
      {"w83637hf.json", {{"W83637HF", 0x0080, 1, 0, 3, 7, 3, 3}}, W637(), 3, {{0, "/isa"}}},
      {"w83637hf-dump.json", {{"W83637HF", 0x0080, 1, 0, 3, 7, 3, 3}}, W637(), 3, {}},
      {"w83627thf.json", {{"W83627THF", 0x0090, 1, 0, 3, 6, 3, 3}}, Thf(), 3, {{0, "/isa"}}},
      {"w83627ehf.json", {{"W83627EHF", 0x00A1, 1, 0, 3, 5, 5, 4}}, Ehf(), 4, {{0, "/isa"}}},
      {"w83627ehf-dump.json", {{"W83627EHF", 0x00A1, 1, 0, 3, 5, 5, 4}}, Ehf(), 4, {}},
      {"winbond-unknown.json",
       {{"Winbond Unknown", 0x00FF, 1, 0, 3, 0, 2, 0}},
       {{kSlotCpu, 0, 2}, {kSlotSys, 0, 1}, {kSlotAux, 0, 3}, {kSlotCpuFan, 0, 1}, {kSlotSysFan, 0, 2}},
       0,
       {{0, "/isa"}}},
      // Read as a Winbond chip on the ISA pair: its own readings are checked below.
      {"as99127f-isa.json", {{"AS99127F rev2", 0x0031, 1, 0, 1, 7, 3, 0}}, AsusGroup(0), 0, {}},
      {"as99127f-smbus.json",
       {{"AS99127F rev2", 0x4003, 2, 0x2D, 1, 7, 3, 0}},
       AsusGroup(0),
       0,
       {{0, "/smbus/0"}}},
      {"as99127f-rev1.json", {{"AS99127F rev1", 0x4000, 1, 0, 1, 7, 3, 0}}, AsusGroup(0), 0, {{0, "/isa"}}},
      {"asb100.json", {{"ASB100", 0x4001, 2, 0x2D, 1, 7, 3, 0}}, AsusGroup(0), 0, {{0, "/smbus/0"}}},
      {"it8712f.json", {{"ITE8712F", 0x4080, 1, 0, 3, 1, 3, 0}}, Ite(), 0, {{0, "/isa"}}},
      {"it8705.json", {{"ITE8705", 0x4090, 1, 0, 3, 1, 3, 0}}, Ite(), 0, {{0, "/isa"}}},
      // Registers as real chips hold them: both read ITE's vendor id in 0x58.
      {"it8712f-dump.json", {{"ITE8712F", 0x4080, 1, 0, 3, 1, 3, 0}}, Ite(), 0, {}},
      {"it8705-dump.json", {{"ITE8705", 0x4090, 1, 0, 3, 1, 3, 0}}, Ite(), 0, {}},
      {"lm87.json",
       {{"LM87", 0x4002, 2, 0x2E, 2, 3, 2, 0}},
       {{kSlotCpu, 0, 1},
        {kSlotSys, 0, 2},
        {kSlot2V5, 0, 1},
        {kSlot5V, 0, 2},
        {kSlot12V, 0, 3},
        {kSlotCpuFan, 0, 1},
        {kSlotSysFan, 0, 2}},
       0,
       {{0, "/smbus/0"}}},
      // One device at 0x4C that passes both tests is listed twice.
      {"lm90.json",
       {{"LM90", 0x8002, 2, 0x4C, 2, 0, 0, 0}, {"LM75", 0x8003, 2, 0x4C, 1, 0, 0, 0}},
       {{kSlotCpu, 0, 2}, {kSlotSys, 0, 1}, {kSlotAux, 1, 1}},
       0,
       {{0, "/smbus/0"}}},
      // The LM90 takes over Cpu and Sys; the first LM75 fills the unbound Aux,
      // the second takes Cpu.
      {"winbond-lm75-lm90.json",
       {{"W83697HF", 0x0060, 1, 0, 2, 8, 2, 2},
        {"LM90", 0x8002, 2, 0x4C, 2, 0, 0, 0},
        {"LM75", 0x8003, 2, 0x48, 1, 0, 0, 0},
        {"LM75", 0x8003, 2, 0x49, 1, 0, 0, 0}},
       With(W697(0), {{kSlotCpu, 3, 1}, {kSlotSys, 1, 1}, {kSlotAux, 2, 1}}),
       2,
       {{0, "/isa"}, {1, "/smbus/2"}, {2, "/smbus/0"}, {3, "/smbus/1"}}},
      // Without an Intel SMBus host the LM75 on the board stays unseen.
      {"via-winbond.json", {{"W83627THF", 0x0090, 1, 0, 3, 6, 3, 3}}, Thf(), 3, {{0, "/isa"}}},
      {"no-chip.json", {}, {}, 0, {}},
      {"demo.json",
       {{"W83627HF", 0x0021, 1, 0, 3, 9, 3, 2}, {"LM75", 0x8003, 2, 0x48, 1, 0, 0, 0}},
       With(W9(0), {{kSlotCpu, 1, 1}}),
       2,
       {{0, "/isa"}}},
  };
  return cases;
}

// A fan count is a whole number: the speed read back lies within one count
// step (plus the rounding up) of the speed set.
double FanTolerance(double rpm, double divisor) {
  return rpm * rpm * divisor / (2 * 1350000.0) + 1;
}
// Half of the largest voltage step of any supported chip (0.016 / 0.1945 V).
constexpr double kVoltTolerance = 0.042;

class BoardDetect : public BoardTest, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(BoardDetect, EntriesBindingsAndReadings) {
  const BoardCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Load(c.file));
  EXPECT_EQ(DetectChips(), !c.entries.empty());

  ASSERT_EQ(ChipList.Count, c.entries.size());
  for (std::size_t i = 0; i < c.entries.size(); ++i) {
    const Entry& e = c.entries[i];
    const ChipEntry& got = ChipList.Chips[i];
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(got.Name, e.name);
    EXPECT_EQ(got.Kind, e.kind);
    EXPECT_EQ(got.Bus, e.bus);
    EXPECT_EQ(got.SmbAddress, e.address);
    EXPECT_EQ(got.TempCount, e.temps);
    EXPECT_EQ(got.VoltCount, e.volts);
    EXPECT_EQ(got.FanCount, e.fans);
    EXPECT_EQ(got.PwmCount, e.pwm);
  }

  std::map<std::size_t, std::pair<int, int>> expected;
  for (const Bind& b : c.bindings) expected[b.slot] = {b.chip, b.sensor};
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    if (KindOfSlot(slot) == SlotKind::kDisk) continue;
    const SensorSlot& s = Param.Slots[slot];
    if (const auto it = expected.find(slot); it != expected.end()) {
      EXPECT_EQ(s.Chip, it->second.first) << kSlotNames[slot];
      EXPECT_EQ(s.Sensor, it->second.second) << kSlotNames[slot];
    } else {
      EXPECT_EQ(s.Chip, kNotBound) << kSlotNames[slot] << " should be unbound";
    }
  }
  for (std::size_t r = 0; r < kFanControlCount; ++r) {
    EXPECT_EQ(Param.FanControl[r].PwmOutput, r < c.pwmRecords ? r : kNotBound) << "FanControl " << r;
  }

  const json board = BoardJson(c.file);
  for (const Readback& rb : c.readback) {
    SCOPED_TRACE(std::string("readings of ") + rb.chipPointer);
    const json& chip = board.at(json::json_pointer(rb.chipPointer));
    const ChipEntry& got = ChipList.Chips[rb.entry];
    const json temps = chip.value("temps", json::array());
    for (std::size_t i = 0; i < temps.size(); ++i) {
      if (temps[i].is_number()) {
        EXPECT_EQ(got.Temps[i + 1], temps[i].get<int>()) << "temperature " << i + 1;
      }
    }
    const json volts = chip.value("volts", json::array());
    for (std::size_t i = 0; i < volts.size(); ++i) {
      EXPECT_NEAR(got.Volts[i + 1], volts[i].get<double>(), kVoltTolerance) << "voltage " << i + 1;
    }
    const json fans = chip.value("fans", json::array());
    for (std::size_t i = 0; i < fans.size(); ++i) {
      const double rpm = fans[i].at("rpm").get<double>();
      const double divisor = fans[i].at("divisor").get<double>();
      EXPECT_NEAR(got.Fans[i + 1], rpm, FanTolerance(rpm, divisor)) << "fan " << i + 1;
    }
  }
}

std::string CaseName(const ::testing::TestParamInfo<BoardCase>& info) {
  std::string name = info.param.file;
  name = name.substr(0, name.find('.'));
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(ShippedBoards, BoardDetect, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
