// SPDX-License-Identifier: Apache-2.0
// The metrics of one cycle on emulated boards: the rows the window shows and
// nothing else, alarm bands, label escaping, the fan duty.

#include "report/prometheus.h"

#include <map>
#include <regex>
#include <sstream>

#include "hardware/detect.h"
#include "hardware/update.h"
#include "report/exporter.h"
#include "report/report_values.h"
#include "smart/smart_access.h"
#include "tests/boards/board_fixture.h"

namespace {

// "name{labels}" -> value text, and the HELP and TYPE lines by family.
struct Scrape {
  std::map<std::string, std::string> samples;
  std::map<std::string, int> help, type;
};

Scrape Split(const std::string& text) {
  Scrape s;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# HELP ", 0) == 0) {
      ++s.help[line.substr(7, line.find(' ', 7) - 7)];
    } else if (line.rfind("# TYPE ", 0) == 0) {
      ++s.type[line.substr(7, line.find(' ', 7) - 7)];
    } else if (!line.empty()) {
      const std::size_t space = line.rfind(' ');
      s.samples[line.substr(0, space)] = line.substr(space + 1);
    }
  }
  return s;
}

std::string Series(const std::string& name, const std::string& slot, const SensorSlot& s) {
  return name + "{slot=\"" + slot + "\",chip=\"" + std::to_string(s.Chip) + "\",sensor=\"" +
         std::to_string(s.Sensor) + "\"}";
}

class PrometheusTest : public BoardTest {
 protected:
  void Start(const std::string& board) {
    ASSERT_NO_FATAL_FAILURE(Load(board));
    DiskList = {};
    ASSERT_TRUE(DetectChips());
    UpdateCycle();
  }
  void TearDown() override {
    SetFanControlActive(true);
    DiskList = {};
    BoardTest::TearDown();
  }
};

TEST_F(PrometheusTest, EveryShownRowWithItsReadingAndNoOtherSample) {
  ASSERT_NO_FATAL_FAILURE(Start("winbond-lm75-lm90.json"));
  Param.Slots[kSlotAux].Shown = 0;            // hidden in the window
  Param.Slots[kSlotVCoreB].Chip = kNotBound;  // bound to nothing
  DiskList.DiskCount = 1;                     // one disk, HD0 shown, HD1 hidden
  DiskList.DiskTemp[0] = 37;
  DiskList.DiskModel[0].Set("Disk \"A\" \\ x\ny");
  Param.Slots[kSlotHd0 + 1].Shown = 0;
  const Scrape s = Split(PrometheusExposition(ExporterStats{0.25, 1700000000.5, 3, 1, 0}));

  std::size_t readings = 0;
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    SCOPED_TRACE(kSlotNames[slot]);
    const SensorSlot& p = Param.Slots[slot];
    std::string series;
    switch (KindOfSlot(slot)) {
      case SlotKind::kTemp:
        series = Series("corvane_temperature_celsius", kSlotNames[slot], p);
        break;
      case SlotKind::kVolt:
        series = Series("corvane_voltage_volts", kSlotNames[slot], p);
        break;
      case SlotKind::kFan:
        series = Series("corvane_fan_speed_rpm", kSlotNames[slot], p);
        break;
      case SlotKind::kDisk:
        series = "corvane_disk_temperature_celsius{slot=\"" + std::string(kSlotNames[slot]) + "\",disk=\"" +
                 std::to_string(slot - kSlotHd0) + "\"}";
        break;
    }
    const auto found = s.samples.find(series);
    const std::optional<SlotValue> v = ValueOf(slot);
    if (RowShown(slot) && v) {
      ++readings;
      ASSERT_NE(found, s.samples.end()) << series;
      EXPECT_EQ(found->second, v->number.dump());
    } else {
      EXPECT_EQ(found, s.samples.end()) << series;
      EXPECT_EQ(s.samples.count("corvane_alarm{slot=\"" + std::string(kSlotNames[slot]) + "\"}"), 0u);
    }
  }
  EXPECT_GE(readings, 10u);
  EXPECT_EQ(s.samples.count(Series("corvane_temperature_celsius", "Aux", Param.Slots[kSlotAux])), 0u);
  EXPECT_EQ(s.samples.at("corvane_disk_temperature_celsius{slot=\"HD0\",disk=\"0\"}"), "37");

  EXPECT_EQ(s.samples.at(
                "corvane_chip_info{chip=\"1\",name=\"LM90\",kind=\"0x8002\",bus=\"SMBus\",address=\"0x4C\"}"),
            "1");
  EXPECT_EQ(s.samples.count(
                "corvane_disk_info{disk=\"0\",drive=\"\",model=\"Disk \\\"A\\\" \\\\ x\\ny\",serial=\"\","
                "firmware=\"\"}"),
            1u);
  EXPECT_EQ(s.samples.at("corvane_exporter_cycle_duration_seconds"), "0.25");
  EXPECT_EQ(s.samples.at("corvane_exporter_cycles_total"), "3");
  EXPECT_EQ(s.samples.at("corvane_exporter_errors_total{kind=\"disk\"}"), "1");
  EXPECT_EQ(s.samples.at("corvane_exporter_last_cycle_timestamp_seconds"), "1700000000.5");

  // Every family is named and typed once, and every sample belongs to one.
  for (const auto& [name, count] : s.help) {
    EXPECT_EQ(count, 1) << name;
    EXPECT_EQ(s.type.count(name), 1u) << name;
  }
  for (const auto& [series, value] : s.samples) {
    const std::string family = series.substr(0, series.find('{'));
    EXPECT_EQ(s.help.count(family), 1u) << series;
  }
}

TEST_F(PrometheusTest, AlarmBandOnlyWhileTheAlarmIsOn) {
  ASSERT_NO_FATAL_FAILURE(Start("winbond-lm75-lm90.json"));
  SensorSlot& cpu = Param.Slots[kSlotCpu];
  const std::int32_t t = ChipList.Chips[cpu.Chip].Temps[cpu.Sensor];
  const struct {
    std::uint8_t alarmOn;
    std::int32_t min, max;
    const char* raised;
  } cases[] = {
      {1, t - 10, t + 10, "0"},
      {1, t - 10, t, "1"},  // the band is open: at the limit is out
      {1, t, t + 10, "1"},
      {0, t - 10, t - 5, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.alarmOn) << " " << c.min << ".." << c.max);
    cpu.AlarmOn = c.alarmOn;
    cpu.AlarmMin = c.min;
    cpu.AlarmMax = c.max;
    const Scrape s = Split(PrometheusExposition({}));
    EXPECT_EQ(s.samples.at("corvane_alarm{slot=\"Cpu\"}"), c.raised);
    EXPECT_EQ(s.samples.at("corvane_alarm_enabled{slot=\"Cpu\"}"), c.alarmOn ? "1" : "0");
    const auto min = s.samples.find(Series("corvane_temperature_alarm_min_celsius", "Cpu", cpu));
    const auto max = s.samples.find(Series("corvane_temperature_alarm_max_celsius", "Cpu", cpu));
    if (c.alarmOn) {
      ASSERT_NE(min, s.samples.end());
      ASSERT_NE(max, s.samples.end());
      EXPECT_EQ(min->second, std::to_string(c.min));
      EXPECT_EQ(max->second, std::to_string(c.max));
    } else {
      EXPECT_EQ(min, s.samples.end());
      EXPECT_EQ(max, s.samples.end());
    }
  }
}

TEST_F(PrometheusTest, FanDutyIsWhatTheChipHoldsWhoeverSetIt) {
  ASSERT_NO_FATAL_FAILURE(Start("w83627hf.json"));
  // Another program's fan control slowed CpuFan's output 0 to half speed.
  FanControlRec& fc = Param.FanControl[0];
  fc.Source = kSourceSys;
  fc.Nominal = ChipList.Chips[0].Temps[Param.Slots[kSlotSys].Sensor];
  fc.Enabled = 1;
  UpdateCycle();
  fc.Enabled = 0;

  SetFanControlActive(false);
  MetricsCycles cycles;
  cycles.Run(false);
  const Scrape s = Split(cycles.Exposition());
  EXPECT_EQ(std::stod(s.samples.at("corvane_fan_duty_ratio{slot=\"CpuFan\",chip=\"0\",output=\"0\"}")),
            128 / 255.0);
  EXPECT_EQ(std::stod(s.samples.at("corvane_fan_duty_ratio{slot=\"SysFan\",chip=\"0\",output=\"1\"}")), 1.0);
  // The chip has two PWM outputs: AuxFan's record names none it has.
  for (const auto& [series, value] : s.samples) {
    EXPECT_EQ(series.find("corvane_fan_duty_ratio{slot=\"AuxFan\""), std::string::npos) << series;
  }
  // Reading it back changed nothing.
  EXPECT_EQ(ReadPwm(0, 0), 128);
  RestoreFans();
  EXPECT_EQ(ReadPwm(0, 0), 255);
  EXPECT_EQ(ReadPwm(0, 2), std::nullopt);
  EXPECT_EQ(ReadPwm(5, 0), std::nullopt);
}

TEST_F(PrometheusTest, DashboardsAndAlertingRulesNameOnlyMetricsTheExporterWrites) {
  ASSERT_NO_FATAL_FAILURE(Start("w83627hf.json"));
  const Scrape s = Split(PrometheusExposition({}));
  const std::regex name("corvane_[a-z_]+");
  for (const char* file : {"corvane-alerts.yml", "grafana-machine.json", "grafana-fleet.json"}) {
    SCOPED_TRACE(file);
    const std::string text = ReadFileText(std::string(CORVANE_MONITORING_DIR) + "/" + file);
    ASSERT_FALSE(text.empty());
    int names = 0;
    for (std::sregex_iterator i(text.begin(), text.end(), name), end; i != end; ++i, ++names) {
      EXPECT_EQ(s.help.count(i->str()), 1u) << i->str();
    }
    EXPECT_GT(names, 3);
    if (text.front() == '{') {
      EXPECT_FALSE(nlohmann::json::parse(text, nullptr, false).is_discarded());
    }
  }
}

TEST(PrometheusLabels, Escaping) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},   {"a\"b", "a\\\"b"},       {"a\\b", "a\\\\b"}, {"a\nb", "a\\nb"},
      {"a\rb\tc", "a?b?c"}, {"\xC2\xB0", "\xC2\xB0"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeLabelValue(c.in), c.out) << c.in;
  EXPECT_EQ(EscapeLabelValue(std::string_view("a\0b", 3)), "a?b");
}

}  // namespace
