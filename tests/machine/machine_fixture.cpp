// SPDX-License-Identifier: Apache-2.0
#include "tests/machine/machine_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/paths.h"
#include "platform/service_boot.h"
#include "platform/service_manager.h"
#include "tests/install/child_process.h"
#include "tests/support/program_copy.h"

void MachineTest::SetUp() {
  TempRootTest::SetUp();
  if (::geteuid() != 0) GTEST_SKIP() << "starting and stopping services needs root";
}

void MachineTest::TearDown() {
  // Stopped as at a shutdown; a service that does not answer is killed, but
  // only while it is still the process that answered for its name.
  platform::StopRunningServices();
  for (const auto& [pid, name] : seen_) {
    if (ProcessOf(name) == pid) ::kill(pid, SIGKILL);
  }
  TempRootTest::TearDown();
}

void MachineTest::Register(const std::string& name, std::uint32_t startType, const std::string& image,
                           std::uint32_t type) {
  platform::ServiceManager scm;
  ASSERT_TRUE(scm.Open(platform::kScManagerAllAccess));
  platform::ServiceConfig config;
  config.name = name;
  config.displayName = name;
  config.serviceType = type;
  config.startType = startType;
  config.imagePath = image;
  ASSERT_TRUE(scm.CreateService(config, platform::kServiceAllAccess).IsOpen()) << name;
}

pid_t MachineTest::ProcessOf(const std::string& name) {
  platform::ServiceStatus status;
  if (platform::SendServiceControl(name, platform::kServiceControlInterrogate, status) !=
      platform::kErrorSuccess)
    return 0;
  const auto pid = static_cast<pid_t>(status.dwProcessId);
  if (pid != 0) seen_[pid] = name;
  return pid;
}

bool MachineTest::WaitFor(const std::string& name, bool running, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while ((ProcessOf(name) != 0) != running) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

int MachineTest::System(const std::vector<std::string>& args, bool unprivileged) {
  // Another user may not reach the build folder: that user runs a copy.
  const ProgramCopy copy(CORVANE_SYSTEM_BIN);
  ChildRun run;
  run.argv = {unprivileged ? copy.path() : std::string(CORVANE_SYSTEM_BIN)};
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.env = TestEnvironment(platform::Root());
  run.unprivileged = unprivileged;
  run.outputFile = log_.File("out");
  return RunChild(run);
}

