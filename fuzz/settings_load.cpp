// SPDX-License-Identifier: Apache-2.0
// settings.dat as the monitor finds it in its install folder: loaded at the
// monitor's start (over the defaults, then over the bindings of the chips
// found), then one sensor tick shown with whatever chips, sensors, limits and
// fan-control records it names, every page of the options dialog opened on
// them, and the monitor stopped.
#include <algorithm>

#include "core/monitor_core.h"
#include "emulator/board.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/monitor_run.h"
#include "options/general_page_logic.h"
#include "options/options_tree.h"
#include "options/sensor_page_logic.h"
#include "settings/installdir.h"
#include "settings/param.h"
#include "settings/settingsfile.h"
#include "smart/disklist.h"

namespace {

// A Winbond with PWM fans on the ISA pair and two LM75 on the SMBus: chips of
// both buses, fans under control, fixed readings so every run sees the same.
constexpr const char* kBoard = R"({
  "os": "nt",
  "chipset": {"host_vendor": "0x8086", "host_device": "0x2570", "lpc_device": "0x24D0",
              "smbus": {"device": "0x24D3", "io_base": "0x0400"}},
  "isa": {"model": "W83627HF", "temps": [36, 47, 31],
          "volts": [1.5, 1.52, 3.31, 5.02, 12.1, -12.1, -5.0, 5.0, 3.1],
          "fans": [{"rpm": 4200, "divisor": 8, "pwm": 0}, {"rpm": 2600, "divisor": 4, "pwm": 1}, 1500]},
  "smbus": [{"address": "0x48", "model": "LM75", "temps": [41]},
            {"address": "0x49", "model": "LM75", "temps": [-5]}]
})";

const std::shared_ptr<emulator::Board>& Machine() {
  static const std::shared_ptr<emulator::Board> board = [] {
    std::string error;
    auto loaded = emulator::LoadBoardText(kBoard, "settings board", error);
    FUZZ_CHECK(loaded != nullptr);
    return loaded;
  }();
  return board;
}

// What the options dialog computes for its tree and each page a click on a
// node opens, from its working copy of the settings.
void OpenEveryOptionsPage() {
  TempParam = Param;
  const TreeChildren tree = BuildTreeChildren(TempParam, DiskList.DiskCount);
  const auto open = [](TreeRoot root, const std::vector<TreeNode>& nodes) {
    for (const TreeNode& node : nodes) {
      const PageKind kind = PageKindOfNode(root, node.text);
      const std::optional<std::size_t> slot = SlotOfNodeText(node.text);
      FUZZ_CHECK(slot.has_value() && *slot < kSlotCount);
      const SensorSlot& s = TempParam.Slots[*slot];
      SensorPageCaption(kind, node.text);
      LimitText(kind, s.AlarmMin);
      LimitText(kind, s.AlarmMax);
      LimitUp(kind, s.AlarmMax);
      LimitDown(kind, s.AlarmMin);
      CorrectionText(kind, s.Correction, ',');
      CorrectionUp(kind, s.Correction);
      CorrectionDown(kind, s.Correction);
      SensorGroupCaption(kind, s.Chip, s.Sensor);
      ChipChoicesFor(kind, s.Chip);
      SensorChoicesFor(kind, s.Chip, s.Sensor, '.');
      if (const std::optional<std::size_t> record = FanRecordOfSlot(*slot)) {
        FUZZ_CHECK(*record < kFanControlCount);
        const FanControlRec& control = TempParam.FanControl[*record];
        FanControlGroupShown(s.Chip, control.PwmOutput, true);
        PwmEntries(s.Chip);
        SourcePosition(control.Source);
        NominalUp(control.Source, control.Nominal);
        NominalDown(control.Nominal);
      }
    }
  };
  open(TreeRoot::kTemperatures, tree.temperatures);
  open(TreeRoot::kVoltages, tree.voltages);
  open(TreeRoot::kFans, tree.fans);
  const KindCounts counts = ComputeKindCounts(DiskList.DiskCount);
  for (const TreeRoot root : {TreeRoot::kTemperatures, TreeRoot::kVoltages, TreeRoot::kFans}) {
    GroupPageLabel(root, counts);
  }
  OpacityFromAlpha(TempParam.Alpha);
  DiskIntervalUp(TempParam.DiskInterval);
  DiskIntervalDown(TempParam.DiskInterval);
  SensorIntervalUp(TempParam.SensorInterval);
  SensorIntervalDown(TempParam.SensorInterval);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InstallMachine(Machine());
  fuzz::WriteFile(DataPath("settings.dat"), std::span(data, size));

  // The record holds what a whole file holds, byte for byte.
  if (size >= kParamSize) {
    LoadSettings();
    const ParamBytes stored = SerializeParam(Param);
    FUZZ_CHECK(std::equal(stored.begin(), stored.end(), data));
  }

  FUZZ_CHECK(StartMonitor().ports);
  fuzz::ShowOneCycle();
  OpenEveryOptionsPage();
  StopMonitor();
  return 0;
}
