// SPDX-License-Identifier: Apache-2.0
#include "options/run_key.h"

#include <filesystem>

#include "options/autostart.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "settings/installdir.h"

namespace {

constexpr const char* kFallbackProgramName = "corvane";

}  // namespace

std::string ProgramFileName() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || self.filename().empty()) return kFallbackProgramName;
  return self.filename().string();
}

std::string RunValueData() {
  return InstallDir + "\\" + ProgramFileName();
}

bool RunWithWindowsAvailable() {
  return AutostartFolderWritable();
}

bool RunWithWindowsOn() {
  return AutostartEntryExists();
}

bool SetRunWithWindows(bool on) {
  const std::string data = RunValueData();
  // The Run key opens for writing only where this process may change it.
  platform::RegistryKey key;
  const bool keyWritable = key.Open(kRunKey, true, false) == platform::kErrorSuccess;
  if (on) {
    if (WriteAutostartEntry(platform::ToNativePath(data), platform::ToNativePath(InstallDir)) &&
        keyWritable) {
      key.WriteString(kRunValue, data);
    }
  } else {
    RemoveAutostartEntry();
    if (keyWritable) key.DeleteValue(kRunValue);
  }
  return AutostartEntryExists();
}
