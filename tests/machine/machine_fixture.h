// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_root.h"

// A temporary machine root for corvane-system: service records made here, the
// program run in real processes; every service process seen is gone at the end.
class MachineTest : public TempRootTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A service record with the test service program (or another image).
  static void Register(const std::string& name, std::uint32_t startType,
                       const std::string& image = TEST_SERVICE_BIN, std::uint32_t type = 0x10);
  // The running service's process, 0 when it does not run.
  pid_t ProcessOf(const std::string& name);
  // Waits up to timeoutMs for the service to run (or, with running false, to stop).
  bool WaitFor(const std::string& name, bool running, int timeoutMs = 10000);

  // corvane-system with these arguments, to its end; its output in output().
  int System(const std::vector<std::string>& args, bool unprivileged = false);
  std::string output() const { return ReadFileText(log_.File("out")); }


  TempDir log_;

 private:
  std::map<pid_t, std::string> seen_;
};
