// SPDX-License-Identifier: Apache-2.0
// Register dump text (isadump and i2cdump layout), as a board names it: a
// dump read is one that prints back to the same registers; a text refused
// says where and leaves the caller's dump alone.
#include <cstdio>
#include <string>
#include <string_view>

#include "emulator/register_dump.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string Print(const emulator::RegisterDump& dump) {
  std::string text = "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n";
  for (std::size_t row = 0; row < 16; ++row) {
    char label[8];
    std::snprintf(label, sizeof label, "%02zx:", row * 16);
    text += label;
    for (std::size_t col = 0; col < 16; ++col) {
      const auto& reg = dump[row * 16 + col];
      char byte[4] = " XX";
      if (reg) std::snprintf(byte, sizeof byte, " %02x", *reg);
      text += byte;
    }
    text += "\n";
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  emulator::RegisterDump dump{};
  dump[0x4F] = 0x5C;  // a caller's dump, to see that a refused text leaves it
  const emulator::RegisterDump before = dump;
  std::string error;
  if (!emulator::ParseRegisterDump(text, dump, error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(dump == before);
    return 0;
  }
  FUZZ_CHECK(error.empty());
  emulator::RegisterDump again{};
  FUZZ_CHECK(emulator::ParseRegisterDump(Print(dump), again, error));
  FUZZ_CHECK(again == dump);
  return 0;
}
