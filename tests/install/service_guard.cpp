// SPDX-License-Identifier: Apache-2.0
#include "tests/install/service_guard.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/registry.h"
#include "platform/service_manager.h"

namespace {

constexpr const char* kName = "corvanesvc";

bool Alive(pid_t pid) {
  return ::kill(pid, 0) == 0;
}

}  // namespace

void ServiceGuard::Register(const std::string& image) {
  platform::ServiceManager scm;
  ASSERT_TRUE(scm.Open(platform::kScManagerAllAccess));
  platform::ServiceConfig config;
  config.name = kName;
  config.displayName = "Corvane Service";
  config.serviceType = platform::kServiceWin32OwnProcess;
  config.startType = platform::kServiceAutoStart;
  config.errorControl = platform::kServiceErrorIgnore;
  config.imagePath = image;
  ASSERT_TRUE(scm.CreateService(config, platform::kServiceAllAccess).IsOpen());
}

void ServiceGuard::RegisterAndStart(const std::string& image) {
  Register(image);
  platform::ServiceManager scm;
  ASSERT_TRUE(scm.Open(platform::kScManagerAllAccess));
  ASSERT_TRUE(scm.OpenService(kName, platform::kServiceStart).Start());
  ASSERT_TRUE(Running());
}

bool ServiceGuard::Registered() const {
  platform::ServiceManager scm;
  scm.Open(platform::kScManagerConnect);
  return scm.OpenService(kName, platform::kServiceQueryStatus).IsOpen();
}

bool ServiceGuard::RegistrationDone() const {
  platform::RegistryKey key;
  return key.Open(std::string(platform::kServicesKey) + "\\" + kName, false, false) ==
             platform::kErrorSuccess &&
         key.ValueExists("ObjectName");
}

void ServiceGuard::Remember() {
  platform::ServiceStatus status;
  if (platform::SendServiceControl(kName, platform::kServiceControlInterrogate, status) ==
          platform::kErrorSuccess &&
      status.dwProcessId != 0) {
    const auto pid = static_cast<pid_t>(status.dwProcessId);
    if (std::find(pids_.begin(), pids_.end(), pid) == pids_.end()) pids_.push_back(pid);
  }
}

bool ServiceGuard::Running() {
  Remember();
  platform::ServiceStatus status;
  return platform::SendServiceControl(kName, platform::kServiceControlInterrogate, status) ==
             platform::kErrorSuccess &&
         status.dwCurrentState == platform::kServiceRunning;
}

void ServiceGuard::StopAndRemove() {
  Remember();
  platform::ServiceStatus status;
  platform::SendServiceControl(kName, platform::kServiceControlStop, status);
  for (const pid_t pid : pids_) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Alive(pid) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (Alive(pid)) ::kill(pid, SIGKILL);
  }
  pids_.clear();
  platform::DeleteKeyTree(std::string(platform::kServicesKey) + "\\" + kName);
}
