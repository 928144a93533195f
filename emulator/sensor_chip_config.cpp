// SPDX-License-Identifier: Apache-2.0
// The sensor keys of a chip object in a board file.

#include <cmath>
#include <utility>

#include "emulator/sensor_chip.h"

namespace emulator {
namespace {

using nlohmann::json;

class SensorKeys {
 public:
  SensorKeys(SensorChip& chip, ObjectReader& config) : chip_(chip), config_(config) {}

  bool Fail(const std::string& place, const std::string& problem) {
    config_.errors().Fail(place, problem);
    return false;
  }
  bool Check(const std::string& place, const std::string& problem) {
    return problem.empty() || Fail(place, problem);
  }

  bool Vendor() {
    const json* v = config_.Take("vendor");
    if (v == nullptr) return true;
    std::uint32_t vendor = 0;
    if (!ParseNumber(*v, vendor) || vendor > 0xFFFF)
      return Fail(config_.PlaceOf("vendor"), "expected a 16-bit vendor id");
    return Check(config_.PlaceOf("vendor"), chip_.SetVendor(vendor));
  }

  bool Temps() {
    const json* v = config_.Take("temps");
    if (v == nullptr) return true;
    const std::string place = config_.PlaceOf("temps");
    if (!v->is_array()) return Fail(place, "expected an array of temperatures");
    for (std::size_t i = 0; i < v->size(); ++i) {
      const std::string at = place + "/" + std::to_string(i);
      const json& t = (*v)[i];
      if (t.is_null()) continue;
      TempProfile p;
      if (t.is_number_integer()) {
        if (!Degrees(t, p)) return Fail(at, "temperatures are whole degrees -128..127");
      } else if (t.is_object()) {
        ObjectReader obj(t, at, config_.errors());
        const json* steps = obj.Take("steps");
        if (steps == nullptr || !steps->is_array())
          return Fail(at + "/steps", "expected an array of temperatures");
        for (const json& s : *steps) {
          if (!Degrees(s, p)) return Fail(at + "/steps", "temperatures are whole degrees -128..127");
        }
        std::uint32_t every = 1;
        if (!obj.Number("every", 1, 1000000, every) || !obj.Finish()) return false;
        p.every = every;
      } else {
        return Fail(at, "expected whole degrees or {\"steps\": [...], \"every\": reads}");
      }
      if (!Check(at, chip_.SetTemp(i + 1, std::move(p)))) return false;
    }
    return true;
  }

  bool Volts() {
    const json* v = config_.Take("volts");
    if (v == nullptr) return true;
    const std::string place = config_.PlaceOf("volts");
    if (!v->is_array()) return Fail(place, "expected an array of voltages");
    for (std::size_t i = 0; i < v->size(); ++i) {
      const std::string at = place + "/" + std::to_string(i);
      const json& x = (*v)[i];
      if (x.is_null()) continue;
      if (!x.is_number() || !std::isfinite(x.get<double>())) return Fail(at, "expected volts");
      if (!Check(at, chip_.SetVolts(i + 1, x.get<double>()))) return false;
    }
    return true;
  }

  bool Fans() {
    const json* v = config_.Take("fans");
    if (v == nullptr) return true;
    const std::string place = config_.PlaceOf("fans");
    if (!v->is_array()) return Fail(place, "expected an array of fans");
    for (std::size_t i = 0; i < v->size(); ++i) {
      const std::string at = place + "/" + std::to_string(i);
      const json& f = (*v)[i];
      if (f.is_null()) continue;
      FanSetting fan;
      std::uint32_t divisor = 0;
      if (f.is_number()) {
        fan.rpm = f.get<double>();
      } else if (f.is_object()) {
        ObjectReader obj(f, at, config_.errors());
        const json* rpm = obj.Take("rpm");
        if (rpm == nullptr || !rpm->is_number()) return Fail(at + "/rpm", "expected the speed in RPM");
        fan.rpm = rpm->get<double>();
        std::uint32_t pwm = 0x100;
        if (!obj.Number("divisor", 1, 128, divisor) || !obj.Number("pwm", 0, 7, pwm) || !obj.Finish())
          return false;
        if (pwm <= 7) fan.pwm = static_cast<int>(pwm);
      } else {
        return Fail(at, "expected RPM or {\"rpm\": n, \"divisor\": d, \"pwm\": output}");
      }
      if (!Check(at, chip_.SetFan(i + 1, fan, divisor))) return false;
    }
    return true;
  }

 private:
  // A whole number of degrees within a signed byte, appended to the profile.
  static bool Degrees(const json& t, TempProfile& p) {
    if (!t.is_number_integer()) return false;
    const auto n = t.get<long long>();
    if (n < -128 || n > 127) return false;
    p.steps.push_back(static_cast<int>(n));
    return true;
  }

  SensorChip& chip_;
  ObjectReader& config_;
};

}  // namespace

std::shared_ptr<RegisterChip> MakeSensorChip(const SensorChipModel& chip, ObjectReader& config) {
  auto model = std::make_shared<SensorChip>(chip);
  // Whole banks and single bytes first, physical values over them.
  if (!model->LoadContents(config)) return nullptr;
  SensorKeys keys(*model, config);
  if (!keys.Vendor() || !keys.Temps() || !keys.Volts() || !keys.Fans()) return nullptr;
  return model;
}

}  // namespace emulator
