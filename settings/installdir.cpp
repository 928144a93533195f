// SPDX-License-Identifier: Apache-2.0
#include "settings/installdir.h"

#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/system.h"

std::string InstallDir;
std::string DataDir;

namespace {

// A string value of the product key; empty when the key or the value is
// missing or the value is no string. A Windows tool's terminating NUL ends it.
std::string ReadProductPath(platform::RegistryKey& key, bool open, const char* name) {
  std::string path;
  if (!open || key.ReadString(name, path) != platform::kErrorSuccess) path.clear();
  return path;
}

}  // namespace

void ReadInstallDir() {
  platform::RegistryKey key;
  const bool open = key.Open(kProductKey, false, false) == platform::kErrorSuccess;
  const std::string path = ReadProductPath(key, open, "PATH");
  InstallDir = path.empty() ? platform::GetCurrentDir() : path;
  DataDir = ReadProductPath(key, open, "DATA");
}

std::string InstallPath(const std::string& relative) {
  return platform::ToNativePath(InstallDir + "\\" + relative);
}

std::string DataPath(const std::string& relative) {
  return platform::ToNativePath((DataDir.empty() ? InstallDir : DataDir) + "\\" + relative);
}
