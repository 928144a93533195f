// SPDX-License-Identifier: Apache-2.0
#include "machine/setup.h"

#include <chrono>
#include <thread>

#include "platform/last_error.h"
#include "platform/registry.h"
#include "platform/registry_places.h"
#include "platform/run_program.h"
#include "platform/service_manager.h"
#include "platform/system_folder.h"
#include "smartcmd/service_codes.h"

namespace {

constexpr auto kRegistrationWait = std::chrono::seconds(10);

std::string Error(platform::WinError err) {
  return "error " + std::to_string(err);
}

// The service record is whole once its program path is written (the last value).
bool Registered(platform::ServiceManager& scm) {
  platform::ServiceHandle service = scm.OpenService(kSmartServiceName, platform::kServiceQueryConfig);
  platform::ServiceConfig config;
  return service.IsOpen() && service.QueryConfig(config) && !config.imagePath.empty();
}

}  // namespace

bool SetupMachine(const std::string& installDir, const std::string& dataDir,
                  const std::string& serviceProgram, std::string& problem) {
  if (const platform::WinError err = platform::PrepareSystemFolder(problem); err != platform::kErrorSuccess) {
    return false;
  }

  platform::RegistryKey product;
  platform::WinError err = product.Open(kProductKey, true, true);
  if (err == platform::kErrorSuccess) err = product.WriteString("PATH", installDir);
  if (err != platform::kErrorSuccess) {
    problem = "cannot write the install directory to the registry: " + Error(err);
    return false;
  }
  err = dataDir.empty() ? product.DeleteValue("DATA") : product.WriteString("DATA", dataDir);
  if (err != platform::kErrorSuccess && !(dataDir.empty() && err == platform::kErrorFileNotFound)) {
    problem = "cannot write the data folder to the registry: " + Error(err);
    return false;
  }
  platform::RegistryKey run;
  if (err = run.Open(kRunKey, true, true); err != platform::kErrorSuccess) {
    problem = "cannot create the Run key: " + Error(err);
    return false;
  }

  // Under systemd the package enables the service's socket unit itself, so an
  // administrator's disable stays.
  if (platform::ServiceRunsUnderSystemd(kSmartServiceName)) return true;
  platform::ServiceManager scm;
  if (!scm.Open(platform::kScManagerConnect | platform::kScManagerCreateService)) {
    problem = "cannot open the service manager: " + Error(platform::GetLastError());
    return false;
  }
  if (Registered(scm)) return true;
  if (err = platform::RunProgramHidden(serviceProgram, {"/install", "/silent"});
      err != platform::kErrorSuccess) {
    problem = "cannot run " + serviceProgram + ": " + Error(err);
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + kRegistrationWait;
  while (!Registered(scm)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      problem = "the SMART service was not registered (see the output of " + serviceProgram + " /install)";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}
