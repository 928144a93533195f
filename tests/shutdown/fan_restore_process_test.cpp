// SPDX-License-Identifier: Apache-2.0
// corvane and corvane-report ended by SIGTERM, SIGINT and SIGHUP while another
// process keeps the ISA bus lock: the two fans that fan control slowed end at
// full speed all the same. The emulated board appends every port write to a
// trace file, so the test sees the chip's registers after the process ended.

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "emulator/board.h"
#include "hardware/detect.h"
#include "hardware/fancontrol.h"
#include "hardware/portio.h"
#include "platform/paths.h"
#include "settings/chiplist.h"
#include "settings/defaults.h"
#include "settings/installdir.h"
#include "settings/param.h"
#include "settings/settingsfile.h"
#include "tests/support/child_process.h"
#include "tests/support/lock_holder.h"
#include "tests/support/temp_root.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr std::uint8_t kCpuFanPwm = 0x5A;
constexpr std::uint8_t kSysFanPwm = 0x5B;

// The bank-0 registers of the ISA chip as the trace's writes left them.
std::map<int, int> Bank0Registers(const std::string& traceFile) {
  std::map<int, int> regs;
  std::ifstream in(traceFile);
  int index = 0;
  int bank = 0;
  for (std::string line; std::getline(in, line);) {
    unsigned port = 0, value = 0;
    if (std::sscanf(line.c_str(), "%x %x", &port, &value) != 2) continue;
    if (port == IsaIndexPort) {
      index = static_cast<int>(value);
    } else if (port == IsaIndexPort + 1) {
      if (index == 0x4E) bank = static_cast<int>(value & 7);
      if (bank == 0 || index == 0x4E) regs[index] = static_cast<int>(value);
    }
  }
  return regs;
}

struct ProgramRun {
  int sig = 0;
  TempDir dir;
  std::unique_ptr<ChildProcess> process;
  int status = -1;
  std::string Trace() const { return dir.File("trace.txt"); }
  // Each run is a machine of its own: one process per machine drives the fans.
  std::string Root() const { return dir.File("root"); }
  std::string Err() const { return ReadFileText(dir.File("err.txt")); }
};

class FanRestoreProcessTest : public TempRootTest {
 protected:
  // settings.dat in run's folder: CpuFan and SysFan on PWM outputs 0 and 1
  // follow the CPU temperature (47 °C) around 100 °C, so both stand still.
  void WriteSettings(const std::string& installDir) {
    std::string error;
    auto board = emulator::LoadBoard(Board(), error);
    ASSERT_TRUE(board) << error;
    emulator::InstallBoardBackends(board);
    ChipList = ChipListRecord{};
    Param = ParamRecord{};
    SetDefaults();
    CreateBusMutexes();
    ASSERT_TRUE(InitPortAccess());
    ASSERT_TRUE(DetectChips());
    CloseBusMutexes();
    emulator::InstallRealBackends();
    const SlotIndex fans[] = {kSlotCpuFan, kSlotSysFan};
    for (std::uint8_t n = 0; n < 2; ++n) {
      ASSERT_EQ(Param.Slots[fans[n]].Chip, 0);
      FanControlRec& fc = Param.FanControl[n];
      fc.Source = kSourceCpu;
      fc.Nominal = 100;
      fc.Enabled = 1;
      fc.PwmOutput = n;
    }
    InstallDir = installDir;
    SaveSettings();
    ASSERT_TRUE(FileExists(installDir + "/settings.dat"));
  }

  static std::string Board() { return std::string(CORVANE_BOARDS_DIR) + "/w83627hf.json"; }

  // Starts the program in the run's folder (its install directory), output to
  // out.txt and err.txt.
  void Start(ProgramRun& run, const std::vector<std::string>& argv) {
    WriteSettings(run.dir.path());
    std::vector<std::string> env = {"PATH=/usr/bin:/bin",       "CORVANE_ROOT=" + run.Root(),
                                    "CORVANE_BOARD=" + Board(), "CORVANE_BOARD_TRACE=" + run.Trace(),
                                    "HOME=" + run.dir.path(),   "XDG_RUNTIME_DIR=" + run.dir.path(),
                                    "QT_QPA_PLATFORM=offscreen"};
    run.process =
        std::make_unique<ChildProcess>(argv, env, run.dir.path(), OwnEnvironment("out.txt", "err.txt"));
  }

  // Waits until fan control has slowed both fans.
  static bool WaitForSlowFans(const ProgramRun& run) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
      const std::map<int, int> regs = Bank0Registers(run.Trace());
      if (regs.count(kCpuFanPwm) && regs.at(kCpuFanPwm) == 0 && regs.count(kSysFanPwm) &&
          regs.at(kSysFanPwm) == 0)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // One run per exit signal, all at once; the lock is taken once every fan is slow.
  void SignalUnderHeldLock(const std::vector<std::string>& argv, bool endsBySignal) {
    ProgramRun runs[std::size(kSignals)];
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      runs[i].sig = kSignals[i];
      Start(runs[i], argv);
    }
    for (ProgramRun& run : runs) EXPECT_TRUE(WaitForSlowFans(run)) << run.Err();
    std::vector<std::unique_ptr<LockHolder>> holders;
    for (const ProgramRun& run : runs) {
      platform::SetRoot(run.Root());
      holders.push_back(std::make_unique<LockHolder>(BusLockFile(kIsaMutexName)));
      ASSERT_TRUE(holders.back()->held());
    }
    platform::SetRoot(root_.path());
    for (ProgramRun& run : runs) run.process->Signal(run.sig);
    for (ProgramRun& run : runs) run.status = run.process->Wait(60000);
    for (const ProgramRun& run : runs) {
      const std::string what = argv[0] + " on signal " + std::to_string(run.sig);
      ASSERT_NE(run.status, -1) << what << " did not end";
      if (endsBySignal) {
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == run.sig) << what << ": " << run.status;
      } else {
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << what << ": " << run.status;
      }
      const std::map<int, int> regs = Bank0Registers(run.Trace());
      EXPECT_EQ(regs.at(kCpuFanPwm), 255) << what;
      EXPECT_EQ(regs.at(kSysFanPwm), 255) << what;
      EXPECT_NE(run.Err().find("the ISA bus lock was not free after"), std::string::npos)
          << what << run.Err();
    }
  }
};

TEST_F(FanRestoreProcessTest, ReportRestoresFansOnEveryExitSignalUnderAHeldLock) {
  SignalUnderHeldLock({CORVANE_REPORT_PROGRAM, "--json", "--interval", "3600", "--cycles", "1000"}, true);
}

TEST_F(FanRestoreProcessTest, MonitorRestoresFansOnEveryExitSignalUnderAHeldLock) {
  SignalUnderHeldLock({CORVANE_PROGRAM}, false);
}

}  // namespace
