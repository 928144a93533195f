#include "settings/installdir.h"

#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/system.h"

std::string InstallDir;

void ReadInstallDir() {
  std::string path;
  platform::RegistryKey key;
  if (key.Open(kProductKey, false, false) == platform::kErrorSuccess) {
    if (key.ReadString("PATH", path) != platform::kErrorSuccess) path.clear();
  }
  InstallDir = path.empty() ? platform::GetCurrentDir() : path;
}

std::string InstallPath(const std::string& relative) {
  return platform::ToNativePath(InstallDir + "\\" + relative);
}
