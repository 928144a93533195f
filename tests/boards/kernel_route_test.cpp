// SPDX-License-Identifier: Apache-2.0
// The kernel route end to end on boards whose hwmon devices the emulator lays
// out as a sysfs tree: which devices become chips and in what order, units
// and labels, failed reads, the capacity choice, fan control on a kernel pwm
// and its restore, and a user without root.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/labels.h"
#include "display/layout.h"
#include "hardware/binding.h"
#include "hardware/chipkind.h"
#include "hardware/detect.h"
#include "hardware/fancontrol.h"
#include "hardware/kernel_route.h"
#include "hardware/readout.h"
#include "hardware/update.h"
#include "options/sensor_page_logic.h"
#include "platform/sysfs.h"
#include "report/report_output.h"
#include "report/report_values.h"
#include "smart/kernel_disks.h"
#include "tests/boards/board_fixture.h"

namespace {

std::string SysfsFile(const std::string& device, const std::string& file) {
  const std::vector<HwmonDevice> devices = ScanHwmon(platform::SysfsRoot());
  for (const HwmonDevice& d : devices) {
    if (d.devicePath == "devices/" + device) return d.dir + "/" + file;
  }
  return {};
}

// The first line of a sysfs file as a number (pwm files keep what was written).
long long FileNumber(const std::string& device, const std::string& file) {
  std::ifstream in(SysfsFile(device, file));
  long long v = -1;
  in >> v;
  return v;
}

constexpr const char* kNct = "platform/nct6775.656";

// The board's hwmon device of that driver.
nlohmann::json& HwmonEntry(nlohmann::json& board, const std::string& name) {
  for (nlohmann::json& device : board["hwmon"]) {
    if (device["name"] == name) return device;
  }
  throw std::runtime_error("the board has no hwmon device " + name);
}

class KernelRouteTest : public BoardTest {
 protected:
  // Port access is granted; the NCT6798's driver keeps the ISA pair.
  void LoadDesktop(const nlohmann::json& board) {
    LoadText(board.dump());
    ASSERT_TRUE(DetectChips(false));
  }

  struct Binding {
    std::uint8_t chip, sensor;
    bool operator==(const Binding&) const = default;
  };
  static std::vector<Binding> Bindings() {
    std::vector<Binding> out;
    for (const SensorSlot& s : Param.Slots) out.push_back({s.Chip, s.Sensor});
    for (const FanControlRec& f : Param.FanControl) out.push_back({f.PwmOutput, 0});
    return out;
  }
};

TEST_F(KernelRouteTest, DesktopChipsComeThroughTheKernelWithTheirDefaultBindings) {
  LoadDesktop(BoardJson("desktop.json"));
  // The disks' sensors (nvme, drivetemp) are no chips; the order is that of the device paths.
  ASSERT_EQ(ScanHwmon(platform::SysfsRoot()).size(), 5u);
  ASSERT_EQ(ChipList.Count, 3u);
  const char* names[] = {"amdgpu", "k10temp", "nct6798"};
  const std::uint16_t kinds[] = {chip_kind::kKernelOther, chip_kind::kKernelK10temp, chip_kind::kKernelNct67};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ChipList.Chips[i].Name, names[i]);
    EXPECT_EQ(ChipList.Chips[i].Bus, kBusKernel);
    EXPECT_EQ(ChipList.Chips[i].Kind, kinds[i]);
    EXPECT_TRUE(ChipReadingsFresh(i));
  }
  EXPECT_TRUE(KernelDevicePath(2).ends_with("/devices/platform/nct6775.656"));

  struct Expect {
    SlotIndex slot;
    std::uint8_t chip;
    std::string label;  // of the input bound
    double value;
  };
  const Expect expected[] = {
      {kSlotCpu, 1, "Tctl", 48},  // 47.5 °C rounded up: the CPU's own sensor wins over CPUTIN
      {kSlotSys, 2, "SYSTIN", 33}, {kSlotAux, 2, "AUXTIN0", 31}, {kSlotVCoreA, 2, "", 1.112},
      {kSlot3V3, 2, "", 3.36},     {kSlotVBat, 2, "", 3.216},    {kSlotCpuFan, 2, "", 1174},
      {kSlotSysFan, 2, "", 642},   {kSlotAuxFan, 2, "", 0},
  };
  for (const Expect& e : expected) {
    const SensorSlot& s = Param.Slots[e.slot];
    ASSERT_EQ(s.Chip, e.chip) << kSlotNames[e.slot];
    const std::optional<SlotValue> v = ValueOf(e.slot);
    ASSERT_TRUE(v) << kSlotNames[e.slot];
    EXPECT_FLOAT_EQ(static_cast<float>(v->value), static_cast<float>(e.value)) << kSlotNames[e.slot];
    const HwmonSort sort = KindOfSlot(e.slot) == SlotKind::kTemp ? HwmonSort::kTemp : HwmonSort::kVolt;
    if (!e.label.empty()) {
      EXPECT_EQ(KernelInputLabel(s.Chip, sort, s.Sensor), e.label);
    }
  }
  // Slots no driver row names stay free: +5V, +12V, the negative rails, and
  // +5VSB (the NCT67xx's in7 is its 3.3 V standby rail, 3.392 V).
  for (SlotIndex free : {kSlot5V, kSlot12V, kSlotMinus12V, kSlotMinus5V, kSlotVCoreB, kSlot5VSB})
    EXPECT_EQ(Param.Slots[free].Chip, kNotBound) << kSlotNames[free];
  // CPUFAN is fan2 / pwm2 on the NCT67xx: output 1 of the four offered.
  EXPECT_EQ(ChipList.Chips[2].PwmCount, 4u);
  EXPECT_EQ(Param.FanControl[0].PwmOutput, 1);
  EXPECT_EQ(Param.FanControl[1].PwmOutput, 0);

  // The options dialog says where a chip comes from and what the driver calls an input.
  const ChipChoices chips = ChipChoicesFor(PageKind::kTemp, 1);
  EXPECT_EQ(chips.names,
            (std::vector<std::string>{"amdgpu (kernel)", "k10temp (kernel)", "nct6798 (kernel)"}));
  EXPECT_EQ(SensorChoicesFor(PageKind::kTemp, 2, 1, '.').entries.front(),
            "Sensor 1 (33 \xB0"
            "C / 92 \xB0"
            "F) SYSTIN");

  const nlohmann::json chip = ReportJson()["chips"][2];
  EXPECT_EQ(chip["bus"], 3);
  EXPECT_EQ(chip["bus_name"], "kernel");
  EXPECT_EQ(chip["device"], KernelDevicePath(2));
}

// Rails bound by input number where the driver's value is the rail's own:
// chips that scale their inputs (lm85 and relatives, lm87), and the inputs of
// pin-reporting drivers that are wired straight (cores, +3.3V, battery). A
// 3.3 V standby rail is never +5VSB.
TEST_F(KernelRouteTest, RailsOfDriversWhoseValueIsTheRailAreBoundByNumber) {
  struct Rail {
    SlotIndex slot;
    double value;  // the input's value; 0: the slot stays unbound
  };
  struct Case {
    const char* name;
    const char* device;
    std::vector<std::pair<int, double>> volts;  // input number, value
    std::vector<Rail> rails;
    std::vector<const char*> labels = {};  // of the inputs in order, when the driver labels them
  };
  const Case cases[] = {
      {"lm85",
       "i2c-0/0-002e",
       {{0, 2.51}, {1, 1.21}, {2, 3.31}, {3, 5.02}, {4, 12.1}},
       {{kSlot2V5, 2.51},
        {kSlotVCoreA, 1.21},
        {kSlot3V3, 3.31},
        {kSlot5V, 5.02},
        {kSlot12V, 12.1},
        {kSlot5VSB, 0}}},
      {"emc6d102",
       "i2c-0/0-002d",
       {{0, 2.52}, {1, 1.35}, {2, 3.32}, {3, 5.03}, {4, 12.2}, {5, 1.5}},
       {{kSlot2V5, 2.52}, {kSlotVCoreA, 1.35}, {kSlot3V3, 3.32}, {kSlot5V, 5.03}, {kSlot12V, 12.2}}},
      {"lm87",
       "i2c-0/0-002c",
       {{1, 1.6}, {2, 3.3}, {3, 5.04}, {4, 12.3}, {5, 1.7}},
       {{kSlotVCoreA, 1.6},
        {kSlot5V, 5.04},
        {kSlot12V, 12.3},
        {kSlotVCoreB, 1.7},
        {kSlot3V3, 0},
        {kSlot2V5, 0}}},
      {"w83782d",
       "i2c-0/0-002d",
       {{0, 1.7}, {1, 1.8}, {2, 3.34}, {3, 2.99}, {4, 3.2}, {5, 3.5}, {6, 3.6}, {7, 3.01}, {8, 3.05}},
       {{kSlotVCoreA, 1.7},
        {kSlotVCoreB, 1.8},
        {kSlot3V3, 3.34},
        {kSlotVBat, 3.05},
        {kSlot5V, 0},
        {kSlot12V, 0},
        {kSlotMinus12V, 0},
        {kSlot5VSB, 0}}},
      {"asb100",
       "i2c-0/0-002d",
       {{0, 1.75}, {1, 1.76}, {2, 3.35}, {3, 2.98}, {4, 3.1}},
       {{kSlotVCoreA, 1.75}, {kSlotVCoreB, 1.76}, {kSlot3V3, 3.35}, {kSlot5V, 0}, {kSlot12V, 0}}},
      {"nct6798",
       "platform/nct6775.656",
       {{0, 1.1}, {3, 3.36}, {7, 3.39}, {8, 3.2}},
       {{kSlotVCoreA, 1.1}, {kSlot3V3, 3.36}, {kSlotVBat, 3.2}, {kSlot5VSB, 0}}},
      {"it8686",
       "platform/it87.2608",
       {{0, 1.2}, {7, 3.38}, {8, 3.1}},
       {{kSlotVCoreA, 1.2}, {kSlotVBat, 3.1}, {kSlot5VSB, 0}},
       {"", "3VSB", "Vbat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json volts = nlohmann::json::array();
    for (std::size_t i = 0; i < c.volts.size(); ++i) {
      nlohmann::json in = {{"input", c.volts[i].first}, {"value", c.volts[i].second}};
      if (i < c.labels.size() && *c.labels[i] != '\0') in["label"] = c.labels[i];
      volts.push_back(in);
    }
    const nlohmann::json board = {{"description", "one chip"},
                                  {"hwmon", {{{"name", c.name}, {"device", c.device}, {"volts", volts}}}}};
    ASSERT_NO_FATAL_FAILURE(LoadText(board.dump()));
    ASSERT_TRUE(DetectChips(false));
    for (const Rail& r : c.rails) {
      const std::optional<SlotValue> v = ValueOf(r.slot);
      if (r.value == 0) {
        EXPECT_EQ(Param.Slots[r.slot].Chip, kNotBound) << kSlotNames[r.slot];
      } else {
        EXPECT_TRUE(v) << kSlotNames[r.slot];
        if (v) {
          EXPECT_FLOAT_EQ(static_cast<float>(v->value), static_cast<float>(r.value)) << kSlotNames[r.slot];
        }
      }
    }
    ResetKernelChips();
  }
}

TEST_F(KernelRouteTest, ALargeChipOffersItsBoundThenPlausibleInputsInTheirOrder) {
  LoadDesktop(BoardJson("desktop.json"));
  const ChipEntry& nct = ChipList.Chips[2];
  // Eight temperatures: the three the row binds, then the first plausible one
  // by number (AUXTIN1's 127 °C and AUXTIN2's -62 °C are open inputs).
  ASSERT_EQ(nct.TempCount, 4u);
  const std::vector<std::string> temps = {"SYSTIN", "CPUTIN", "AUXTIN0", "AUXTIN3"};
  for (std::size_t s = 1; s <= 4; ++s) EXPECT_EQ(KernelInputLabel(2, HwmonSort::kTemp, s), temps[s - 1]);
  // Fifteen voltages: in0, in3, in7, in8 bound, then the non-zero ones by number.
  ASSERT_EQ(nct.VoltCount, 10u);
  const float volts[] = {1.112f, 1.0f, 3.392f, 3.36f, 1.008f, 3.392f, 3.216f, 1.04f, 1.096f, 1.048f};
  for (std::size_t s = 1; s <= 10; ++s) EXPECT_FLOAT_EQ(nct.Volts[s], volts[s - 1]) << "in sensor " << s;
  // Seven fans fit: all of them, stopped ones included.
  EXPECT_EQ(nct.FanCount, 7u);
  EXPECT_EQ(nct.Fans[7], 1968);
}

TEST_F(KernelRouteTest, TwoBootsWithOtherHwmonNumbersBindTheSameSensors) {
  nlohmann::json board = BoardJson("desktop.json");
  LoadDesktop(board);
  const std::vector<Binding> first = Bindings();
  std::vector<std::string> firstNames;
  for (std::size_t i = 0; i < ChipList.Count; ++i) firstNames.push_back(ChipList.Chips[i].Name);
  ResetKernelChips();

  // The kernel brought the drivers up in another order this time.
  const unsigned renumbered[] = {3, 12, 0};  // k10temp, amdgpu, nct6798
  ASSERT_EQ(board["hwmon"].size(), std::size(renumbered));
  for (std::size_t i = 0; i < board["hwmon"].size(); ++i) board["hwmon"][i]["hwmon"] = renumbered[i];
  LoadDesktop(board);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < ChipList.Count; ++i) names.push_back(ChipList.Chips[i].Name);
  EXPECT_EQ(names, firstNames);
  EXPECT_TRUE(Bindings() == first);
  EXPECT_EQ(ChipList.Chips[1].Temps[Param.Slots[kSlotCpu].Sensor], 48);
}

// The same W83627HF behind the ISA pair, once with its kernel driver holding
// the ports and once without a driver.
TEST_F(KernelRouteTest, AChipComesThroughOneRouteOnly) {
  struct Case {
    bool driverOwnsPorts;
    const char* name;
    std::uint8_t bus;
  };
  const Case cases[] = {{true, "w83627hf", kBusKernel}, {false, "W83627HF", kBusIsa}};
  for (const Case& c : cases) {
    nlohmann::json board = BoardJson("w83627hf.json");
    board["hwmon"] = nlohmann::json::array(
        {{{"name", "w83627hf"},
          {"device", "platform/w83627hf.656"},
          {"owns_ports", c.driverOwnsPorts},
          {"temps",
           {{{"input", 1}, {"value", 30}}, {{"input", 2}, {"value", 47}}, {{"input", 3}, {"value", 35}}}},
          {"fans", {{{"input", 1}, {"value", 4200}}}},
          {"pwms", {{{"output", 1}, {"value", 255}}}}}});
    // Port access is granted either way; a driver that owns the pair keeps it.
    LoadText(board.dump());
    ASSERT_TRUE(DetectChips());
    ASSERT_EQ(ChipList.Count, 1u) << c.name;
    EXPECT_EQ(ChipList.Chips[0].Name, c.name);
    EXPECT_EQ(ChipList.Chips[0].Bus, c.bus);
    // Either way the CPU temperature is the chip's second sensor.
    EXPECT_EQ(*BoundTemp(Param.Slots[kSlotCpu]), 47) << c.name;
    ResetKernelChips();
  }
}

TEST_F(KernelRouteTest, UnitsLabelsAndValuesTheDriverCannotGive) {
  LoadText(R"({
    "description": "a sensor chip of a driver without a row, with failing inputs",
    "hwmon": [{
      "name": "acme9000", "device": "platform/acme9000.0",
      "temps": [
        {"input": 1, "label": "CPU", "value": 41.001},
        {"input": 2, "error": "EIO"},
        {"input": 3, "unreadable": true},
        {"input": 4, "value": -0.5}
      ],
      "volts": [
        {"input": 0, "label": "Vcore", "value": 1.2345},
        {"input": 1, "label": "+12V", "text": "12096\n"},
        {"input": 2, "text": "garbage\n"}
      ],
      "fans": [
        {"input": 1, "value": 1500},
        {"input": 2, "text": "-1\n"},
        {"input": 3, "error": "ENODATA"}
      ]
    }]
  })",
           true);
  ASSERT_TRUE(DetectChips());
  ASSERT_EQ(ChipList.Count, 1u);
  const ChipEntry& chip = ChipList.Chips[0];
  EXPECT_EQ(chip.Kind, chip_kind::kKernelOther);
  EXPECT_EQ(chip.Temps[1], 42) << "41.001 °C rounds up";
  EXPECT_EQ(chip.Temps[4], 0) << "-0.5 °C rounds up to 0";
  EXPECT_FLOAT_EQ(chip.Volts[1], 1.235f) << "whole millivolts";
  EXPECT_EQ(chip.Fans[1], 1500);
  // An unknown driver binds by order and its rails by their labels.
  EXPECT_EQ(Param.Slots[kSlotCpu].Sensor, 1);
  EXPECT_EQ(Param.Slots[kSlotSys].Sensor, 2);
  EXPECT_EQ(Param.Slots[kSlotVCoreA].Sensor, 1);
  EXPECT_EQ(Param.Slots[kSlot12V].Sensor, 2);
  EXPECT_FLOAT_EQ(*BoundVolt(Param.Slots[kSlot12V]), 12.096f);

  struct Missing {
    HwmonSort sort;
    std::size_t sensor;
    bool missing;
  };
  const Missing cases[] = {
      {HwmonSort::kTemp, 1, false}, {HwmonSort::kTemp, 2, true}, {HwmonSort::kTemp, 3, true},
      {HwmonSort::kVolt, 2, false}, {HwmonSort::kVolt, 3, true}, {HwmonSort::kFan, 1, false},
      {HwmonSort::kFan, 2, true},   {HwmonSort::kFan, 3, true},
  };
  for (const Missing& m : cases) {
    EXPECT_EQ(KernelReadingMissing(0, m.sort, m.sensor), m.missing)
        << static_cast<int>(m.sort) << " sensor " << m.sensor;
  }
  // Sys is bound to the input whose read fails: no number anywhere, no alarm.
  Param.Slots[kSlotSys].AlarmOn = 1;
  Param.Slots[kSlotSys].Shown = 1;
  EXPECT_EQ(BoundTemp(Param.Slots[kSlotSys]), nullptr);
  EXPECT_FALSE(ValueOf(kSlotSys));
  const LabelPass pass = RunLabelPass({});
  EXPECT_EQ(pass.rows[kSlotSys].text, kNoReadingText);
  EXPECT_FALSE(pass.rows[kSlotSys].outOfRange);
  EXPECT_NE(pass.rows[kSlotCpu].text, kNoReadingText);
  const nlohmann::json slots = ReportJson()["slots"];
  EXPECT_TRUE(slots[kSlotSys]["value"].is_null());
  EXPECT_EQ(slots[kSlotCpu]["value"], 42);
}

TEST_F(KernelRouteTest, ADeviceWhoseFilesCannotBeReadReadsNothing) {
  LoadText(R"({
    "description": "a device whose every read fails",
    "hwmon": [{"name": "broken", "device": "platform/broken.0",
               "temps": [{"input": 1, "error": "EIO"}], "fans": [{"input": 1, "unreadable": true}]}]
  })");
  ASSERT_TRUE(DetectChips());
  ASSERT_EQ(ChipList.Count, 1u);
  EXPECT_FALSE(ChipReadingsFresh(0));
  EXPECT_EQ(BoundTemp(Param.Slots[kSlotCpu]), nullptr);
}

// The driver of a chip is re-bound while the monitor runs (rmmod and modprobe,
// sensors-detect): the device comes back under another hwmonN. The chip keeps
// its number and bindings and reads the new device's files.
TEST_F(KernelRouteTest, AChipReboundUnderANewHwmonNumberIsFoundAgain) {
  LoadText(R"({
    "description": "an LM90 and a CPU sensor through the kernel",
    "hwmon": [
      {"name": "coretemp", "device": "platform/coretemp.0", "hwmon": 1,
       "temps": [{"input": 1, "label": "Package id 0", "value": 50}]},
      {"name": "lm90", "device": "i2c-0/0-004c", "hwmon": 2,
       "temps": [{"input": 1, "value": 30}, {"input": 2, "value": 40}]}
    ]
  })");
  ASSERT_TRUE(DetectChips(false));
  ASSERT_EQ(ChipList.Count, 2u);
  const std::uint8_t lm90 = ChipList.Chips[0].Name == "lm90" ? 0 : 1;
  ASSERT_EQ(ChipList.Chips[lm90].Name, "lm90");
  ASSERT_EQ(Param.Slots[kSlotSys].Chip, lm90);
  ASSERT_EQ(*BoundTemp(Param.Slots[kSlotSys]), 30);

  // The kernel removes the device (reads of its open files fail from then on:
  // an emptied file stands in) and makes it anew as hwmon5.
  namespace fs = std::filesystem;
  const fs::path root = platform::SysfsRoot();
  const fs::path old = root / "devices/i2c-0/0-004c/hwmon/hwmon2";
  for (const char* f : {"temp1_input", "temp2_input"}) std::ofstream(old / f, std::ios::trunc);
  fs::remove_all(old);
  fs::remove(root / "class/hwmon/hwmon2");
  UpdateCycle();
  EXPECT_FALSE(ChipReadingsFresh(lm90)) << "gone for now";
  EXPECT_EQ(BoundTemp(Param.Slots[kSlotSys]), nullptr);

  const fs::path made = root / "devices/i2c-0/0-004c/hwmon/hwmon5";
  fs::create_directories(made);
  std::ofstream(made / "name") << "lm90\n";
  std::ofstream(made / "temp1_input") << "31000\n";
  std::ofstream(made / "temp2_input") << "42000\n";
  fs::create_directory_symlink(fs::relative(made, root / "class/hwmon"), root / "class/hwmon/hwmon5");
  UpdateCycle();
  ASSERT_EQ(ChipList.Count, 2u);
  EXPECT_TRUE(ChipReadingsFresh(lm90));
  EXPECT_EQ(Param.Slots[kSlotSys].Chip, lm90) << "the same chip number, the same binding";
  ASSERT_NE(BoundTemp(Param.Slots[kSlotSys]), nullptr);
  EXPECT_EQ(*BoundTemp(Param.Slots[kSlotSys]), 31);
  EXPECT_EQ(*BoundTemp(Param.Slots[kSlotCpu]), 50) << "the other chip is untouched";
  EXPECT_TRUE(KernelDevicePath(lm90).ends_with("devices/i2c-0/0-004c"));
}

TEST_F(KernelRouteTest, FanControlSetsManualModeAndRestoreGivesTheEarlierModeBack) {
  nlohmann::json board = BoardJson("desktop.json");
  nlohmann::json& pwms = HwmonEntry(board, "nct6798")["pwms"];
  pwms[0]["enable"] = 1;    // pwm1 already manual (another tool set it)
  pwms[2].erase("enable");  // pwm3 has no mode file
  LoadDesktop(board);
  // CpuFan (pwm2), SysFan (pwm1), AuxFan (pwm3) follow the CPU temperature (48 °C) around 48 °C: half speed.
  for (std::uint8_t r = 0; r < 3; ++r)
    Param.FanControl[r] = {kSourceCpu, 48, 1, Param.FanControl[r].PwmOutput};
  Param.Slots[kSlotCpu].Shown = 1;
  UpdateCycle();
  struct Output {
    const char* pwm;
    long long modeBefore;  // -1: no pwmN_enable
  };
  const Output outputs[] = {{"pwm2", 5}, {"pwm1", 1}, {"pwm3", -1}};
  for (const Output& o : outputs) {
    EXPECT_EQ(FileNumber(kNct, o.pwm), 128) << o.pwm;
    if (o.modeBefore >= 0) {
      EXPECT_EQ(FileNumber(kNct, std::string(o.pwm) + "_enable"), 1) << o.pwm;
    }
  }
  EXPECT_EQ(ReadPwm(2, 1), 128);
  // pwm4 was never written: left alone.
  EXPECT_EQ(FileNumber(kNct, "pwm4_enable"), 5);

  RestoreFans();
  for (const Output& o : outputs) {
    EXPECT_EQ(FileNumber(kNct, o.pwm), 255) << o.pwm;
    if (o.modeBefore >= 0) {
      EXPECT_EQ(FileNumber(kNct, std::string(o.pwm) + "_enable"), o.modeBefore) << o.pwm;
    }
  }
  // The next cycle takes the fan over again, and the next restore gives it back again.
  UpdateCycle();
  EXPECT_EQ(FileNumber(kNct, "pwm2_enable"), 1);
  RestoreFans();
  EXPECT_EQ(FileNumber(kNct, "pwm2_enable"), 5);
}

TEST_F(KernelRouteTest, AUserWithoutRootSeesTheKernelChipsAndDisksButDrivesNoFan) {
  LoadDesktop(BoardJson("desktop.json"));
  const std::uint8_t pwmOutput = Param.FanControl[0].PwmOutput;
  const int code = RunAsUnprivileged([pwmOutput] {
    ResetKernelChips();
    if (!DetectChips(false) || ChipList.Count != 3) return 1;
    if (BoundTemp(Param.Slots[kSlotCpu]) == nullptr || *BoundTemp(Param.Slots[kSlotCpu]) != 48) return 2;
    // The pwm files are root's: nothing written, the fan keeps its mode.
    if (KernelSetPwm(2, pwmOutput, 0)) return 3;
    // Both disks' temperatures come from the kernel, as for any user.
    const std::vector<KernelDisk> disks = FindKernelDisks();
    if (disks.size() != 2 || disks[0].block != "sda" || disks[1].block != "nvme0n1") return 4;
    if (ReadKernelTemperature(disks[0].temperatureFile) != 36) return 5;
    if (ReadKernelTemperature(disks[1].temperatureFile) != 42) return 6;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(FileNumber(kNct, "pwm2"), 110);
  EXPECT_EQ(FileNumber(kNct, "pwm2_enable"), 5);
}

// "Power = …" belongs to a fan the monitor drives: a user who may not write the
// pwm file gets the fan's speed alone, root (who drives it) the power line too.
TEST_F(KernelRouteTest, FanPowerIsShownOnlyForAnOutputTheMonitorDrives) {
  LoadDesktop(BoardJson("desktop.json"));
  Param.FanControl[0] = {kSourceCpu, 48, 1, Param.FanControl[0].PwmOutput};
  Param.Slots[kSlotCpu].Shown = 1;
  Param.Slots[kSlotCpuFan].Shown = 1;
  const auto powerShown = [] {
    const std::string text = RunLabelPass({}).rows[kSlotCpuFan].text;
    const std::optional<SlotValue> v = ValueOf(kSlotCpuFan);
    return (HasPowerLine(kSlotCpuFan) ? 1 : 0) + (text.find("Power = ") != std::string::npos ? 2 : 0) +
           (v && v->text.find("Power = ") != std::string::npos ? 4 : 0);
  };
  const int asUser = RunAsUnprivileged([&powerShown] {
    ResetKernelChips();
    ResetFanControlState();
    if (!DetectChips(false)) return 8;
    UpdateCycle();
    return powerShown();
  });
  EXPECT_EQ(asUser, 0) << "1: power line, 2: label text, 4: report text";
  UpdateCycle();
  EXPECT_EQ(FileNumber(kNct, "pwm2"), 128);
  EXPECT_EQ(powerShown(), 1 + 2 + 4);
  RestoreFans();
}

}  // namespace
