// SPDX-License-Identifier: Apache-2.0
// A registry value's file as another program (or a damaged disk) may have left
// it: the type header and the data, read back through every reader with a
// capacity the first input byte chooses, and as the install folder's "PATH".
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/monitor_run.h"
#include "platform/registry.h"
#include "settings/installdir.h"

namespace {

constexpr const char* kKey = "\\Software\\Corvane Fuzz";

// The file that holds a value: made through the registry, then found in its
// key's folder under the value's name.
std::string ValueFile(std::string_view keyPath, std::string_view name) {
  platform::RegistryKey key;
  FUZZ_CHECK(key.Open(keyPath, true, true) == platform::kErrorSuccess);
  FUZZ_CHECK(key.WriteBinary(name, {}) == platform::kErrorSuccess);
  std::string file = platform::RegistryFolder();
  for (const char c : keyPath) file += c == '\\' ? '/' : c;
  file += "/" + std::string(name);
  FUZZ_CHECK(std::filesystem::is_regular_file(file));
  return file;
}

struct Files {
  std::string value;
  std::string path;  // the product key's "PATH"
};

const Files& ValueFiles() {
  static const Files files = [] {
    fuzz::UsePrivateRoot();
    return Files{ValueFile(kKey, "value"), ValueFile(kProductKey, "PATH")};
  }();
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Files& files = ValueFiles();
  fuzz::Pieces input(data, size);
  const std::uint8_t choice = input.Byte();
  const std::size_t capacity = choice == 255 ? platform::kNoLimit : choice;
  const auto raw = input.Rest();
  fuzz::WriteFile(files.value, raw);

  platform::RegistryKey key;
  FUZZ_CHECK(key.Open(kKey, false, false) == platform::kErrorSuccess);
  platform::RegType type{};
  std::size_t valueSize = 0;
  const bool typed = key.QueryValue("VALUE", &type, &valueSize) == platform::kErrorSuccess;
  FUZZ_CHECK(typed == (raw.size() >= 4));

  std::string text = "unchanged";
  const platform::WinError textErr = key.ReadString("value", text, capacity);
  if (textErr == platform::kErrorSuccess) {
    FUZZ_CHECK(typed && type == platform::RegType::kString);
    FUZZ_CHECK(text.size() + 1 <= capacity && text.size() <= raw.size() - 4);
  } else {
    FUZZ_CHECK(text == "unchanged");
  }

  std::vector<std::uint8_t> bytes = {0xAB};
  const platform::WinError binaryErr = key.ReadBinary("value", bytes, capacity);
  if (binaryErr == platform::kErrorSuccess) {
    FUZZ_CHECK(typed && type == platform::RegType::kBinary);
    FUZZ_CHECK(bytes.size() <= capacity && bytes.size() == raw.size() - 4);
  } else {
    FUZZ_CHECK(bytes == std::vector<std::uint8_t>{0xAB});
    if (typed && type == platform::RegType::kBinary) FUZZ_CHECK(binaryErr == platform::kErrorMoreData);
  }

  std::uint32_t dword = 0x5A5A5A5A;
  if (key.ReadDword("value", dword) == platform::kErrorSuccess) {
    FUZZ_CHECK(typed && type == platform::RegType::kDword && raw.size() == 8);
  } else {
    FUZZ_CHECK(dword == 0x5A5A5A5A);
  }

  // The same bytes as the install folder's value: the monitor then looks for
  // its files there, or in the current folder when it is no usable string.
  fuzz::WriteFile(files.path, raw);
  const std::string before = InstallDir;
  const std::string beforeData = DataDir;
  ReadInstallDir();
  FUZZ_CHECK(!InstallDir.empty());
  InstallPath("settings.dat");
  DataPath("settings.dat");
  InstallDir = before;
  DataDir = beforeData;
  return 0;
}
