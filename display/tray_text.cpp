// SPDX-License-Identifier: Apache-2.0
#include "display/tray_text.h"

#include "display/labels.h"
#include "display/layout.h"
#include "display/no_sensor.h"
#include "display/value_text.h"
#include "settings/param.h"

namespace {

struct TooltipEntry {
  std::size_t slot;
  const char* prefix;
};

constexpr TooltipEntry kTooltipEntries[] = {
    {kSlotCpu, "CPU: "},
    {kSlotSys, "SYS: "},
    {kSlotAux, "AUX: "},
};

}  // namespace

TrayPlan ComputeTrayPlan(bool ntFamily, bool nothingFound) {
  TrayPlan plan;
  if (nothingFound) {
    plan.tooltip = kNoSensorTrayLine;
    return plan;
  }
  const std::string separator = ntFamily ? "\r\n" : "   ";
  for (const TooltipEntry& e : kTooltipEntries) {
    if (Param.Slots[e.slot].Chip == kNotBound) continue;
    plan.tooltip += e.prefix + GetFahrString(SlotTemp(e.slot)) + separator;
  }
  if (!plan.tooltip.empty() && plan.tooltip.back() == '\n') plan.tooltip.resize(plan.tooltip.size() - 2);

  const std::size_t source = SlotOfSource(Param.TraySource);
  if (source == kSlotCount || Param.Slots[source].Chip == kNotBound) return plan;
  const std::int32_t t = SlotTemp(source);
  plan.appIcon = false;
  if (Param.Fahrenheit == 0) {
    plan.text = std::to_string(t);
    plan.fontSize = 8;
    plan.x = 2;
    plan.y = 0;
    return plan;
  }
  const long long f = CelsiusToFahrenheit(t);
  plan.text = std::to_string(f);
  plan.fontSize = 7;
  plan.x = f > 99 ? 1 : 3;
  plan.y = 2;
  return plan;
}
