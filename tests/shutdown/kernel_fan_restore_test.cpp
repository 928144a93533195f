// corvane and corvane-report driving a fan through a kernel pwm file and ended
// by SIGTERM: the fan ends at full speed in the mode it had before (the
// driver's automatic mode). The board's sysfs tree is laid out in a folder of
// the test, so its files are there after the process ended.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "emulator/board.h"
#include "hardware/detect.h"
#include "hardware/kernel_route.h"
#include "hardware/portio.h"
#include "settings/chiplist.h"
#include "settings/defaults.h"
#include "settings/installdir.h"
#include "settings/param.h"
#include "settings/settingsfile.h"
#include "tests/support/temp_root.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string DesktopBoard() {
  return std::string(CORVANE_BOARDS_DIR) + "/desktop.json";
}

long long FileNumber(const std::string& path) {
  std::ifstream in(path);
  long long v = -1;
  in >> v;
  return v;
}

class KernelFanRestoreTest : public TempRootTest {
 protected:
  // settings.dat: CpuFan (the NCT6798's pwm2) follows the CPU temperature
  // (48 °C) around 100 °C, so it stands still.
  static void WriteSettings(const std::string& installDir) {
    std::string error;
    auto board = emulator::LoadBoard(DesktopBoard(), error);
    ASSERT_TRUE(board) << error;
    emulator::InstallBoardBackends(board);
    ChipList = ChipListRecord{};
    Param = ParamRecord{};
    SetDefaults();
    CreateBusMutexes();
    ASSERT_TRUE(DetectChips(false));
    ResetKernelChips();
    CloseBusMutexes();
    emulator::InstallRealBackends();
    ASSERT_EQ(Param.Slots[kSlotCpuFan].Chip, 2);
    Param.FanControl[0] = {kSourceCpu, 100, 1, Param.FanControl[0].PwmOutput};
    InstallDir = installDir;
    SaveSettings();
  }

  static pid_t Start(const std::string& dir, const std::string& sysfs, const std::vector<std::string>& argv,
                     const std::string& root) {
    std::vector<std::string> env = {
        "PATH=/usr/bin:/bin",     "CORVANE_ROOT=" + root, "CORVANE_BOARD=" + DesktopBoard(),
        "CORVANE_SYSFS=" + sysfs, "HOME=" + dir,          "QT_QPA_PLATFORM=offscreen"};
    std::vector<char*> envp, args;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (std::string& a : argCopy) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
  }

  static int WaitForEnd(pid_t pid) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    int status = -1;
    while (Clock::now() < deadline) {
      if (waitpid(pid, &status, WNOHANG) == pid) return status;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
};

TEST_F(KernelFanRestoreTest, SigtermGivesTheFanBackToTheDriversAutomaticMode) {
  struct Program {
    std::vector<std::string> argv;
    bool endsBySignal;
  };
  const Program programs[] = {
      {{CORVANE_REPORT_PROGRAM, "--json", "--interval", "3600", "--cycles", "1000"}, true},
      {{CORVANE_PROGRAM}, false},
  };
  for (const Program& p : programs) {
    TempDir run;
    WriteSettings(run.path());
    const std::string sysfs = run.File("sys");
    const std::string pwm = sysfs + "/devices/platform/nct6775.656/hwmon/hwmon4/pwm2";
    const pid_t pid = Start(run.path(), sysfs, p.argv, root_.path());
    ASSERT_GT(pid, 0) << p.argv[0];
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline && !(FileNumber(pwm) == 0 && FileNumber(pwm + "_enable") == 1)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(FileNumber(pwm), 0) << p.argv[0]
                                  << " did not slow the fan: " << ReadFileText(run.File("err.txt"));
    kill(pid, SIGTERM);
    const int status = WaitForEnd(pid);
    ASSERT_NE(status, -1) << p.argv[0] << " did not end";
    if (p.endsBySignal) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << p.argv[0] << ": " << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << p.argv[0] << ": " << status;
    }
    EXPECT_EQ(FileNumber(pwm), 255) << p.argv[0];
    EXPECT_EQ(FileNumber(pwm + "_enable"), 5) << p.argv[0];
  }
}

}  // namespace
