// SPDX-License-Identifier: Apache-2.0
// The saver of scripts/fault-kill-saves.sh: saves settings.dat or writes a
// registry value over and over until it is killed, and checks afterwards that
// what it left is whole.
//
//   corvane_save_loop settings <folder> <first>   SaveSettings into <folder>, forever
//   corvane_save_loop registry <first>            a 4096-byte value in a key of $CORVANE_ROOT, forever
//   corvane_save_loop check-settings <folder>
//   corvane_save_loop check-registry
//
// Save n (counting from first) stamps n into several places of the record (its first slot, a
// slot in the middle, the window position at its end); everything else is
// the defaults. A check prints "ok <n>" when the file or value is exactly the
// record of one save n, else what is wrong, and exits 1.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "settings/defaults.h"
#include "settings/installdir.h"
#include "settings/param.h"
#include "settings/settingsfile.h"

namespace {

constexpr const char* kKey = "Software\\Corvane fault run";
constexpr const char* kValue = "record";
constexpr std::size_t kValueWords = 1024;

ParamRecord Stamped(std::int32_t n) {
  Param = {};
  SetDefaults();
  ParamRecord p = Param;
  p.Slots[0].AlarmMin = n;
  p.Slots[13].AlarmMax = n;
  p.WindowLeft = n;
  p.WindowTop = n;
  return p;
}

std::vector<std::uint8_t> ValueOf(std::uint32_t n) {
  std::vector<std::uint8_t> bytes(kValueWords * 4);
  for (std::size_t i = 0; i < kValueWords; ++i) std::memcpy(&bytes[i * 4], &n, 4);
  return bytes;
}

int SaveSettingsForever(const std::string& folder, std::int32_t first) {
  InstallDir = folder;
  for (std::int32_t n = first;; ++n) {
    Param = Stamped(n);
    SaveSettings();
  }
}

int WriteRegistryForever(std::uint32_t first) {
  platform::RegistryKey key;
  if (key.Open(kKey, true, true) != platform::kErrorSuccess) return 2;
  for (std::uint32_t n = first;; ++n) key.WriteBinary(kValue, ValueOf(n));
}

int CheckSettings(const std::string& folder) {
  const std::string path = folder + "/settings.dat";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    std::printf("missing\n");
    return 1;
  }
  std::vector<std::uint8_t> bytes(kParamSize + 1);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  if (got != kParamSize) {
    std::printf("torn: %zu bytes\n", got);
    return 1;
  }
  bytes.resize(got);
  std::int32_t n = 0;
  std::memcpy(&n, &bytes[param_offset::kWindowLeft], 4);
  const ParamBytes expected = SerializeParam(Stamped(n));
  if (!std::equal(expected.begin(), expected.end(), bytes.begin())) {
    std::printf("torn: not the record of save %d\n", n);
    return 1;
  }
  std::printf("ok %d\n", n);
  return 0;
}

int CheckRegistry() {
  platform::RegistryKey key;
  std::vector<std::uint8_t> bytes;
  if (key.Open(kKey, false, false) != platform::kErrorSuccess ||
      key.ReadBinary(kValue, bytes) != platform::kErrorSuccess) {
    std::printf("missing\n");
    return 1;
  }
  std::uint32_t n = 0;
  if (bytes.size() >= 4) std::memcpy(&n, bytes.data(), 4);
  if (bytes != ValueOf(n)) {
    std::printf("torn: %zu bytes, not the value of write %u\n", bytes.size(), n);
    return 1;
  }
  std::printf("ok %u\n", n);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "settings" && argc == 4) return SaveSettingsForever(argv[2], std::atoi(argv[3]));
  if (mode == "registry" && argc == 3)
    return WriteRegistryForever(static_cast<std::uint32_t>(std::atol(argv[2])));
  if (mode == "check-settings" && argc == 3) return CheckSettings(argv[2]);
  if (mode == "check-registry") return CheckRegistry();
  std::fprintf(stderr,
               "usage: corvane_save_loop settings <folder> <first> | registry <first> | check-settings "
               "<folder> | check-registry\n");
  return 2;
}
