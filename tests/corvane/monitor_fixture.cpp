// SPDX-License-Identifier: Apache-2.0
#include "tests/corvane/monitor_fixture.h"

#include <QApplication>
#include <QTreeWidgetItem>

#include <chrono>
#include <functional>
#include <thread>

#include "corvane/alarmform.h"
#include "corvane/mainform.h"
#include "display/alarms.h"
#include "emulator/board.h"
#include "emulator/disks.h"
#include "hardware/fancontrol.h"
#include "hardware/portio.h"
#include "options/optionsform.h"
#include "platform/device.h"
#include "platform/message_box.h"
#include "platform/ports.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "settings/chiplist.h"
#include "settings/installdir.h"
#include "settings/param.h"
#include "settings/switches.h"
#include "smart/service_notice.h"
#include "smart/service_start.h"
#include "smart/smart_access.h"

const char* const kTestBoard = R"({
  "os": "nt",
  "chipset": {"host_vendor": "0x8086", "host_device": "0x2570", "lpc_device": "0x24D0",
              "smbus": {"device": "0x24D3", "io_base": "0x0400"}},
  "isa": {
    "model": "W83627HF",
    "temps": [40, 75, 31],
    "volts": [1.5, 1.52, 3.31, 5.02, 12.16, -12.1, -5.0, 5.0, 3.1],
    "fans": [{"rpm": 4200, "divisor": 2, "pwm": 0}, {"rpm": 2600, "divisor": 4, "pwm": 1},
             {"rpm": 1500, "divisor": 8}]
  }
})";

void MonitorTest::SetUpTestSuite() {
  if (qApp == nullptr) {
    static int argc = 1;
    static char name[] = "monitor_window_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
}

void MonitorTest::SetUp() {
  TempRootTest::SetUp();
  InitMonitorApplication(*qobject_cast<QApplication*>(qApp));
  platform::RegistryKey key;
  ASSERT_EQ(key.Open(kProductKey, true, true), platform::kErrorSuccess);
  ASSERT_EQ(key.WriteString("PATH", install_.path()), platform::kErrorSuccess);
  Param = {};
  TempParam = {};
  ChipList = {};
  TestMode = FanControlMode = DebugMode = false;
  AlarmsArmed = NewAlarm = AlarmShown = false;
  DiskList = {};
  CloseSmart();
  // No disk of the machine is touched: a board brings its own, else there are none.
  platform::SetDeviceBackend(emulator::MakeDiskBackend({}, false));
  platform::ClearEmulatedPlatformId();
  // Message boxes and notices are recorded instead of shown.
  messageBoxes_.clear();
  notices_ = 0;
  platform::SetMessageBoxPresenter(
      [this](std::string_view caption, std::string_view text, platform::MessageBoxIcon) {
        messageBoxes_.push_back(std::string(caption) + ": " + std::string(text));
      });
  SetServiceNoticePresenter([this] { ++notices_; });
  ResetFanControlState();
  TMainForm::SetTrayAvailableOverride(0);
}

void MonitorTest::TearDown() {
  windows_ = {};
  CloseSmart();
  CloseBusMutexes();
  platform::SetPortBackend(nullptr);
  platform::SetDeviceBackend(nullptr);
  platform::ClearEmulatedPlatformId();
  platform::SetMessageBoxPresenter(nullptr);
  SetServiceNoticePresenter(nullptr);
  TMainForm::SetTrayAvailableOverride(-1);
  ResetFanControlState();
  TestMode = false;
  AlarmsArmed = NewAlarm = AlarmShown = false;
  TempRootTest::TearDown();
}

void MonitorTest::UseBoard(const std::string& json) {
  std::string error;
  auto board = emulator::LoadBoardText(json, "test board", error);
  ASSERT_TRUE(board) << error;
  emulator::InstallBoardBackends(board);
}

void MonitorTest::Start() {
  windows_ = CreateMonitorWindows();
}

void MonitorTest::Exit() {
  windows_.main->Exit1Click();
}

namespace {

// Pumps the window's events until done (at most 10 s); whether it came true.
bool RunUntil(const std::function<bool()>& done, const std::function<void()>& pump) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

bool MonitorTest::AwaitDisks() {
  return RunUntil([] { return !SmartStartInFlight(); }, [] { QCoreApplication::processEvents(); });
}

bool MonitorTest::AwaitServiceMenu() {
  return RunUntil([this] { return windows_.main == nullptr || !windows_.main->ServiceMenuPending(); },
                  [this] { QCoreApplication::sendPostedEvents(windows_.main.get(), QEvent::MetaCall); });
}

QStringList MonitorTest::Children(TreeRoot root) const {
  QStringList texts;
  QTreeWidgetItem* r = windows_.options->Root(root);
  for (int i = 0; i < r->childCount(); ++i) texts << r->child(i)->text(0);
  return texts;
}

std::uint8_t MonitorTest::IsaRegister(std::uint8_t index) {
  IndexedWrite(IsaIndexPort, 0x4E, 0x00);
  return IndexedRead(IsaIndexPort, index);
}
