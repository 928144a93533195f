// SPDX-License-Identifier: Apache-2.0
#include "report/prometheus.h"

#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include "display/layout.h"
#include "display/value_text.h"
#include "report/report_values.h"
#include "settings/chiplist.h"
#include "settings/param.h"
#include "smart/smart_access.h"

namespace {

using Labels = std::vector<std::pair<const char*, std::string>>;

std::string Number(double value) {
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  return std::string(buf, end);
}

// One metric family: its HELP and TYPE lines, then its samples.
class Family {
 public:
  Family(std::string name, const char* type, const std::string& help) : name_(std::move(name)) {
    text_ = "# HELP " + name_ + " " + help + "\n# TYPE " + name_ + " " + type + "\n";
  }

  void Add(const Labels& labels, const std::string& value) {
    text_ += name_;
    if (!labels.empty()) {
      text_ += '{';
      for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) text_ += ',';
        text_ += labels[i].first;
        text_ += "=\"" + EscapeLabelValue(labels[i].second) + '"';
      }
      text_ += '}';
    }
    text_ += ' ' + value + '\n';
  }

  const std::string& Text() const { return text_; }

 private:
  std::string name_;
  std::string text_;
};

// A kind of slot's reading and the two ends of its alarm band, in one unit.
struct Reading {
  Family value, min, max;

  Reading(const std::string& base, const std::string& unit, const std::string& what)
      : value("corvane_" + base + "_" + unit, "gauge", what + ", corrected, as the window shows it."),
        min("corvane_" + base + "_alarm_min_" + unit, "gauge",
            what +
                ": lower end of the alarm band, for slots whose alarm is on; at or below it the alarm is "
                "raised."),
        max("corvane_" + base + "_alarm_max_" + unit, "gauge",
            what +
                ": upper end of the alarm band, for slots whose alarm is on; at or above it the alarm is "
                "raised.") {}

  void Add(const Labels& labels, const SensorSlot& slot, const SlotValue& v) {
    value.Add(labels, v.number.dump());
    if (slot.AlarmOn == 0) return;
    min.Add(labels, std::to_string(slot.AlarmMin));
    max.Add(labels, std::to_string(slot.AlarmMax));
  }

  std::string Text() const { return value.Text() + min.Text() + max.Text(); }
};

std::string Utf8(std::string_view cp1252) {
  return Cp1252ToUtf8(cp1252);
}

}  // namespace

std::string EscapeLabelValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        // Other control bytes (a damaged disk record) would make the line unreadable.
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    }
  }
  return out;
}

std::string PrometheusExposition(const ExporterStats& stats) {
  Family chipInfo("corvane_chip_info", "gauge",
                  "A monitoring chip the search found, by its index in the options dialog's chip lists.");
  for (std::size_t i = 0; i < ChipList.Count && i < kMaxChips; ++i) {
    const ChipEntry& c = ChipList.Chips[i];
    chipInfo.Add({{"chip", std::to_string(i)},
                  {"name", Utf8(c.Name)},
                  {"kind", Hex(c.Kind, 4)},
                  {"bus", BusName(c.Bus)},
                  {"address", ChipAddress(i)}},
                 "1");
  }
  Family diskInfo("corvane_disk_info", "gauge", "A disk the SMART scan found, by its position HD0..HD7.");
  for (std::size_t k = 0; k < DiskCountShown(); ++k) {
    const std::optional<int> drive = DriveOf(k);
    diskInfo.Add({{"disk", std::to_string(k)},
                  {"drive", drive ? std::to_string(*drive) : std::string()},
                  {"model", DiskText(DiskList.DiskModel[k].Text())},
                  {"serial", DiskText(DiskList.DiskSerial[k].Text())},
                  {"firmware", DiskText(DiskList.DiskFirmware[k].Text())}},
                 "1");
  }

  Reading temps("temperature", "celsius", "Motherboard temperature in degrees Celsius");
  Reading disks("disk_temperature", "celsius", "Disk temperature from SMART in degrees Celsius");
  Reading volts("voltage", "volts", "Voltage in volts");
  Reading fans("fan_speed", "rpm", "Fan speed in revolutions per minute");
  Family duty(
      "corvane_fan_duty_ratio", "gauge",
      "Duty of the PWM output named by the fan's control record, as the chip holds it at the end of the "
      "cycle (whoever set it), from 0 (stopped) to 1 (full speed).");
  Family alarmOn("corvane_alarm_enabled", "gauge", "1 when the slot's alarm is on, 0 when it is off.");
  Family outOfRange("corvane_alarm", "gauge",
                    "1 while the slot's alarm is on and its reading is outside the alarm band (the window "
                    "shows it in red), else 0.");

  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    if (!RowShown(slot)) continue;
    const std::optional<SlotValue> v = ValueOf(slot);
    if (!v) continue;
    const SensorSlot& s = Param.Slots[slot];
    const std::string name = kSlotNames[slot];
    const Labels sensor = {
        {"slot", name}, {"chip", std::to_string(s.Chip)}, {"sensor", std::to_string(s.Sensor)}};
    switch (KindOfSlot(slot)) {
      case SlotKind::kTemp:
        temps.Add(sensor, s, *v);
        break;
      case SlotKind::kDisk:
        disks.Add({{"slot", name}, {"disk", std::to_string(slot - kSlotHd0)}}, s, *v);
        break;
      case SlotKind::kVolt:
        volts.Add(sensor, s, *v);
        break;
      case SlotKind::kFan: {
        fans.Add(sensor, s, *v);
        const FanControlRec& rec = Param.FanControl[slot - kFirstFanSlot];
        if (const std::optional<std::uint8_t> pwm = stats.pwm[slot - kFirstFanSlot]) {
          duty.Add(
              {{"slot", name}, {"chip", std::to_string(s.Chip)}, {"output", std::to_string(rec.PwmOutput)}},
              Number(*pwm / 255.0));
        }
        break;
      }
    }
    alarmOn.Add({{"slot", name}}, s.AlarmOn != 0 ? "1" : "0");
    outOfRange.Add({{"slot", name}}, IsOutOfRange(s, v->value) ? "1" : "0");
  }

  // Always written, also when nothing was found: a fleet's dashboards tell a
  // machine without chips from an exporter that is down.
  Family found("corvane_found", "gauge",
               "How many monitoring chips (kind=\"chips\") and disks (kind=\"disks\") the start-up found.");
  found.Add({{"kind", "chips"}}, std::to_string(ChipList.Count < kMaxChips ? ChipList.Count : kMaxChips));
  found.Add({{"kind", "disks"}}, std::to_string(DiskCountShown()));

  Family cycleSeconds("corvane_exporter_cycle_duration_seconds", "gauge",
                      "How long the last update cycle took: chip readout, corrections and disk refresh.");
  cycleSeconds.Add({}, Number(stats.cycleSeconds));
  Family lastCycle("corvane_exporter_last_cycle_timestamp_seconds", "gauge",
                   "When the last update cycle ended, in seconds since 1970.");
  lastCycle.Add({}, Number(stats.lastCycleUnixSeconds));
  Family cycles("corvane_exporter_cycles_total", "counter", "Update cycles run since the exporter started.");
  cycles.Add({}, std::to_string(stats.cycles));
  Family errors("corvane_exporter_errors_total", "counter",
                "Failures since the exporter started: disk refreshes that renewed no temperature (disk), "
                "metric files that could not be written (write).");
  errors.Add({{"kind", "disk"}}, std::to_string(stats.diskErrors));
  errors.Add({{"kind", "write"}}, std::to_string(stats.writeErrors));

  return found.Text() + chipInfo.Text() + diskInfo.Text() + temps.Text() + disks.Text() + volts.Text() +
         fans.Text() + duty.Text() + alarmOn.Text() + outOfRange.Text() + cycleSeconds.Text() +
         lastCycle.Text() + cycles.Text() + errors.Text();
}
