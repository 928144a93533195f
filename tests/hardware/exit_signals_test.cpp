// SPDX-License-Identifier: Apache-2.0
#include "hardware/exit_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "hardware/chipkind.h"
#include "hardware/fancontrol.h"
#include "hardware/portio.h"
#include "tests/hardware/hardware_fixture.h"
#include "tests/support/lock_holder.h"

namespace {

class ExitSignalsTest : public HardwareTest {};

// The restore's clock in a child: the real one, which writes a byte to this
// pipe at its second reading, when the restore begins to wait for a bus lock.
int RestoreWaitingFd = -1;
std::chrono::steady_clock::time_point ClockTellingOfTheWait() {
  static int readings = 0;
  if (++readings == 2 && RestoreWaitingFd >= 0) {
    [[maybe_unused]] const ssize_t n = write(RestoreWaitingFd, "w", 1);
  }
  return std::chrono::steady_clock::now();
}

// The chip's register writes as the parent reads them from the pipe.
std::vector<std::uint8_t> ReadAll(int fd) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t buf[64];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  return bytes;
}

// In a child: a fan is slowed, a signal arrives, the main loop notices it and
// ends through ExitOnSignal. The chip reports its writes through a pipe, so the
// parent sees the fan go back to full speed and the child end by that signal.
TEST_F(ExitSignalsTest, SignalRestoresFansThenEndsTheProcessAsTheSignalWould) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      auto chip = PlugIsa();
      ListChip(chip_kind::kW83627HF, kBusIsa);
      if (!InstallExitSignalHandlers()) _exit(10);
      if (ExitSignalPending() != 0 || WaitForExitSignal(20)) _exit(11);
      SetPwm(0, 1, 0);
      chip->onWrite = [&](std::uint8_t reg, std::uint8_t value) {
        const std::uint8_t bytes[] = {reg, value};
        if (write(fds[1], bytes, 2) != 2) _exit(12);
      };
      std::raise(sig);
      if (ExitSignalPending() != sig) _exit(13);
      pollfd p{ExitSignalFd(), POLLIN, 0};
      if (poll(&p, 1, 0) != 1) _exit(14);
      if (!WaitForExitSignal(60000)) _exit(15);
      ExitOnSignal(RestoreFans);
    }
    close(fds[1]);
    std::vector<std::uint8_t> writes;
    std::uint8_t buf[64];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) writes.insert(writes.end(), buf, buf + n);
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << ", exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(writes, (std::vector<std::uint8_t>{0x4E, 0x00, 0x5B, 0xFF})) << "signal " << sig;
  }
}

// Another process keeps the ISA bus lock while the child ends on SIGTERM: its
// restore waits for the lock; a second SIGTERM during that wait does not kill
// it before the fans are written, it cuts the wait short. The child's clock
// tells when the wait has begun.
TEST_F(ExitSignalsTest, SecondSignalDuringARestoreCutsTheWaitShortInsteadOfKilling) {
  int writes[2], ready[2], go[2], waiting[2];
  ASSERT_EQ(pipe(writes), 0);
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(waiting), 0);
  const std::string lockFile = BusLockFile(kIsaMutexName);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(writes[0]);
    close(ready[0]);
    close(go[1]);
    close(waiting[0]);
    RestoreWaitingFd = waiting[1];
    SetFanRestoreClock(&ClockTellingOfTheWait);
    auto chip = PlugIsa();
    ListChip(chip_kind::kW83627HF, kBusIsa);
    if (!InstallExitSignalHandlers()) _exit(10);
    SetPwm(0, 1, 0);
    chip->onWrite = [&](std::uint8_t reg, std::uint8_t value) {
      const std::uint8_t bytes[] = {reg, value};
      if (write(writes[1], bytes, 2) != 2) _exit(12);
    };
    if (write(ready[1], "r", 1) != 1) _exit(16);
    char byte = 0;
    if (read(go[0], &byte, 1) != 1) _exit(13);
    std::raise(SIGTERM);
    if (!WaitForExitSignal(60000)) _exit(15);
    ExitOnSignal(RestoreFans);
  }
  close(writes[1]);
  close(ready[1]);
  close(go[0]);
  close(waiting[1]);
  // The fan is slowed before the other process takes the lock.
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  LockHolder holder(lockFile);
  ASSERT_TRUE(holder.held());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(write(go[1], "x", 1), 1);
  // The second signal once the restore waits for the lock.
  ASSERT_EQ(read(waiting[0], &byte, 1), 1);
  close(waiting[0]);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  const std::vector<std::uint8_t> got = ReadAll(writes[0]);
  close(writes[0]);
  close(go[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(got, (std::vector<std::uint8_t>{0x4E, 0x00, 0x5B, 0xFF}));
  EXPECT_LT(took, kRestoreFansWaitMs);
}

}  // namespace
