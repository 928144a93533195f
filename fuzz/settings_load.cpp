// settings.dat as the monitor finds it in its install folder: loaded at the
// monitor's start (over the defaults, then over the bindings of the chips
// found), then one sensor tick shown with whatever chips, sensors, limits and
// fan-control records it names, and the monitor stopped.
#include <algorithm>

#include "core/monitor_core.h"
#include "emulator/board.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/monitor_run.h"
#include "settings/installdir.h"
#include "settings/param.h"
#include "settings/settingsfile.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InstallMachine(Machine());
  fuzz::WriteFile(InstallPath("settings.dat"), std::span(data, size));

  // The record holds what a whole file holds, byte for byte.
  if (size >= kParamSize) {
    LoadSettings();
    const ParamBytes stored = SerializeParam(Param);
    FUZZ_CHECK(std::equal(stored.begin(), stored.end(), data));
  }

  FUZZ_CHECK(StartMonitor().ports);
  fuzz::ShowOneCycle();
  StopMonitor();
  return 0;
}
