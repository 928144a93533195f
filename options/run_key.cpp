#include "options/run_key.h"

#include <filesystem>

#include "options/autostart.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "settings/installdir.h"

namespace {

constexpr const char* kProbeData = "temp";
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

bool RunValueExists() {
  platform::RegistryKey key;
  if (key.Open(kRunKey, false, false) != platform::kErrorSuccess) return false;
  return key.ValueExists(kRunValue);
}

bool ProbeRunKeyWritable() {
  platform::RegistryKey writer;
  bool written = false;
  if (writer.Open(kRunKey, true, false) == platform::kErrorSuccess) {
    written = writer.WriteString(kProbeValue, kProbeData) == platform::kErrorSuccess;
  }
  writer.Close();
  // Removed on the same rights that wrote it; a write that failed half-way is
  // removed too, so the probe never leaves the value behind.
  platform::RegistryKey remover;
  if (remover.Open(kRunKey, true, false) == platform::kErrorSuccess && remover.ValueExists(kProbeValue)) {
    remover.DeleteValue(kProbeValue);
  }
  return written;
}

bool SetRunValue(bool on) {
  platform::RegistryKey key;
  if (key.Open(kRunKey, true, false) == platform::kErrorSuccess) {
    const std::string data = RunValueData();
    if (on) {
      if (key.WriteString(kRunValue, data) == platform::kErrorSuccess) {
        WriteAutostartEntry(platform::ToNativePath(data));
      }
    } else if (key.DeleteValue(kRunValue) == platform::kErrorSuccess || !key.ValueExists(kRunValue)) {
      RemoveAutostartEntry();
    }
  }
  return RunValueExists();
}
