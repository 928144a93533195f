// SPDX-License-Identifier: Apache-2.0
#include "options/sensor_page_logic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "display/value_text.h"
#include "hardware/kernel_route.h"
#include "settings/chiplist.h"

namespace {

constexpr char kDegree = '\xB0';
constexpr std::int32_t kFanLimitStep = 100;
constexpr long double kVoltCorrectionStep = 0.1L;
constexpr long double kTempCorrectionStep = 1.0L;
constexpr std::int32_t kMinNominal = 10;

std::int32_t Saturate(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// The ceiling as a whole number; a correction from a damaged file may be any
// float, so values outside the 32-bit range stop at its ends and NaN reads 0.
std::int64_t CeilToInt(double v) {
  if (std::isnan(v)) return 0;
  const double c = std::ceil(v);
  if (c >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (c <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int64_t>(c);
}

float AddStep(float value, long double step) {
  const long double sum = static_cast<long double>(value) + step;
  return static_cast<float>(sum);
}

long double CorrectionStep(PageKind kind) {
  return kind == PageKind::kVolt ? kVoltCorrectionStep : kTempCorrectionStep;
}

const ChipEntry* ListedChip(std::uint8_t chip) {
  if (chip >= ValidChipCount()) return nullptr;
  return &ChipList.Chips[chip];
}

int CountOf(PageKind kind, const ChipEntry& e) {
  switch (kind) {
    case PageKind::kVolt:
      return std::min<int>(e.VoltCount, static_cast<int>(kMaxVolts));
    case PageKind::kFan:
      return std::min<int>(e.FanCount, static_cast<int>(kMaxFans));
    default:
      return std::min<int>(e.TempCount, static_cast<int>(kMaxTemps));
  }
}

}  // namespace

std::int32_t LimitUp(PageKind kind, std::int32_t value) {
  const std::int64_t step = kind == PageKind::kFan ? kFanLimitStep : 1;
  return Saturate(static_cast<std::int64_t>(value) + step);
}

std::int32_t LimitDown(PageKind kind, std::int32_t value) {
  if (kind == PageKind::kFan) {
    const std::int64_t v = static_cast<std::int64_t>(value) - kFanLimitStep;
    return v < 0 ? 0 : Saturate(v);
  }
  return Saturate(static_cast<std::int64_t>(value) - 1);
}

float CorrectionUp(PageKind kind, float value) {
  return AddStep(value, CorrectionStep(kind));
}

float CorrectionDown(PageKind kind, float value) {
  return AddStep(value, -CorrectionStep(kind));
}

std::int32_t NominalUp(std::uint8_t source, std::int32_t value) {
  std::int32_t v = Saturate(static_cast<std::int64_t>(value) + 1);
  if (source == kSourceCpu && v > 60) v = 60;
  if (source == kSourceSys && v > 50) v = 50;
  if (source == kSourceAux && v > 45) v = 45;
  return v;
}

std::int32_t NominalDown(std::int32_t value) {
  const std::int64_t v = static_cast<std::int64_t>(value) - 1;
  return v < kMinNominal ? kMinNominal : Saturate(v);
}

std::string LimitText(PageKind kind, std::int32_t value) {
  switch (kind) {
    case PageKind::kVolt:
      return std::to_string(value) + "V";
    case PageKind::kFan:
      return std::to_string(value) + " RPM";
    default:
      return GetFahrString(value);
  }
}

std::string CorrectionText(PageKind kind, float value, char decimalSeparator) {
  const std::string sign = value >= 0 ? "+" : "";
  if (kind == PageKind::kVolt) return sign + FixedText(static_cast<double>(value), 1, decimalSeparator) + "V";
  if (kind == PageKind::kFan) return {};
  return sign + std::to_string(CeilToInt(static_cast<double>(value))) + kDegree + "C";
}

namespace {

HwmonSort SortOfPage(PageKind kind) {
  switch (kind) {
    case PageKind::kVolt:
      return HwmonSort::kVolt;
    case PageKind::kFan:
      return HwmonSort::kFan;
    default:
      return HwmonSort::kTemp;
  }
}

}  // namespace

std::string SensorEntryText(PageKind kind, int number, double value, char decimalSeparator) {
  std::string shown;
  switch (kind) {
    case PageKind::kVolt:
      shown = FixedText(value, 2, decimalSeparator);
      break;
    case PageKind::kFan:
      shown = std::to_string(static_cast<std::int64_t>(value)) + " RPM";
      break;
    default:
      shown = GetFahrString(static_cast<std::int32_t>(value));
      break;
  }
  return "Sensor " + std::to_string(number) + " (" + shown + ")";
}

std::string SensorPageCaption(PageKind kind, const std::string& nodeText) {
  switch (kind) {
    case PageKind::kVolt:
      return "Voltages (" + nodeText + ")";
    case PageKind::kFan:
      return "Fans (" + nodeText + ")";
    default:
      return "Temperatures (" + nodeText + ")";
  }
}

std::string SensorGroupCaption(PageKind kind, std::uint8_t chip, std::uint8_t sensor) {
  if (kind == PageKind::kDisk) return "Hard Disk";
  const ChipEntry* e = ListedChip(chip);
  const std::string name = e != nullptr ? e->Name : std::string();
  return "Sensor (" + name + " Sensor " + std::to_string(sensor) + ")";
}

ChipChoices ChipChoicesFor(PageKind kind, std::uint8_t chip) {
  ChipChoices c;
  for (std::size_t i = 0; i < ValidChipCount(); ++i) {
    const ChipEntry& e = ChipList.Chips[i];
    if (CountOf(kind, e) == 0) continue;
    if (i == chip) c.selected = static_cast<int>(c.chips.size());
    c.chips.push_back(i);
    // A kernel driver's device says so: its sensors come through sysfs.
    c.names.push_back(e.Bus == kBusKernel ? e.Name + " (kernel)" : e.Name);
  }
  return c;
}

SensorChoices SensorChoicesFor(PageKind kind, std::uint8_t chip, std::uint8_t sensor, char decimalSeparator) {
  SensorChoices s;
  const ChipEntry* e = ListedChip(chip);
  if (e == nullptr) return s;
  const int count = CountOf(kind, *e);
  for (int n = 1; n <= count; ++n) {
    const auto i = static_cast<std::size_t>(n);
    double value = 0;
    if (kind == PageKind::kVolt) {
      value = static_cast<double>(e->Volts[i]);
    } else if (kind == PageKind::kFan) {
      value = e->Fans[i];
    } else {
      value = e->Temps[i];
    }
    std::string entry = SensorEntryText(kind, n, value, decimalSeparator);
    // A kernel input shows the driver's label after its reading.
    if (const std::string label = KernelInputLabel(chip, SortOfPage(kind), i); !label.empty()) {
      entry += " " + label;
    }
    s.entries.push_back(std::move(entry));
  }
  if (sensor >= 1 && sensor <= count) s.selected = sensor - 1;
  return s;
}

bool FanControlGroupShown(std::uint8_t chip, std::uint8_t pwmOutput, bool fanControlMode) {
  const ChipEntry* e = ListedChip(chip);
  if (e == nullptr || e->PwmCount == 0 || pwmOutput == kNotBound) return false;
  return fanControlMode;
}

std::vector<std::string> PwmEntries(std::uint8_t chip) {
  std::vector<std::string> entries;
  const ChipEntry* e = ListedChip(chip);
  if (e == nullptr) return entries;
  for (int k = 1; k <= e->PwmCount; ++k) entries.push_back("Reg " + std::to_string(k));
  return entries;
}

std::optional<int> SourcePosition(std::uint8_t source) {
  if (source < kSourceCpu || source > kSourceAux) return std::nullopt;
  return source - kSourceCpu;
}
