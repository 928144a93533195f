// corvane and corvane-report ended by SIGTERM, SIGINT and SIGHUP while another
// process keeps the ISA bus lock: the two fans that fan control slowed end at
// full speed all the same. The emulated board appends every port write to a
// trace file, so the test sees the chip's registers after the process ended.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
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
#include "tests/support/lock_holder.h"
#include "tests/support/temp_root.h"

extern char** environ;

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
  pid_t pid = -1;
  int status = -1;
  std::string Trace() const { return dir.File("trace.txt"); }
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
  // out.txt and err.txt, the exit signals at their defaults.
  void Start(ProgramRun& run, const std::vector<std::string>& argv) {
    WriteSettings(run.dir.path());
    std::vector<std::string> env = {"PATH=/usr/bin:/bin",       "CORVANE_ROOT=" + root_.path(),
                                    "CORVANE_BOARD=" + Board(), "CORVANE_BOARD_TRACE=" + run.Trace(),
                                    "HOME=" + run.dir.path(),   "QT_QPA_PLATFORM=offscreen"};
    std::vector<char*> envp, args;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (std::string& a : argCopy) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, run.dir.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int sig : kSignals) sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int rc = posix_spawn(&run.pid, args[0], &actions, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ASSERT_EQ(rc, 0) << argv[0];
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

  // Waits for the end of the process; kills it when it outlives a minute.
  static void WaitForEnd(ProgramRun& run) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
      if (waitpid(run.pid, &run.status, WNOHANG) == run.pid) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(run.pid, SIGKILL);
    waitpid(run.pid, &run.status, 0);
    run.status = -1;
  }

  // One run per exit signal, all at once; the lock is taken once every fan is slow.
  void SignalUnderHeldLock(const std::vector<std::string>& argv, bool endsBySignal) {
    ProgramRun runs[std::size(kSignals)];
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      runs[i].sig = kSignals[i];
      Start(runs[i], argv);
    }
    for (ProgramRun& run : runs) EXPECT_TRUE(WaitForSlowFans(run)) << run.Err();
    LockHolder holder(BusLockFile(kIsaMutexName));
    ASSERT_TRUE(holder.held());
    for (ProgramRun& run : runs) kill(run.pid, run.sig);
    for (ProgramRun& run : runs) WaitForEnd(run);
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
