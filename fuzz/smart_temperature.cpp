// SPDX-License-Identifier: Apache-2.0
// SMART READ DATA as a disk answers it: the temperature search over the
// attribute entries.
#include <algorithm>
#include <array>

#include "fuzz/fuzz_support.h"
#include "smartcmd/identify.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, kSmartDataSize> page{};
  std::copy_n(data, std::min(size, page.size()), page.begin());
  const std::optional<std::int32_t> temperature = FindTemperature(page);

  // The 42 twelve-byte entries from byte 2: the first with id 194 gives its
  // lowest raw byte, signed, else the first with id 190; the two bytes after
  // the last entry never count.
  std::optional<std::int32_t> expected;
  for (const int id : {194, 190}) {
    for (std::size_t at = 2; !expected && at + 12 <= 506; at += 12) {
      if (page[at] == id) expected = static_cast<std::int8_t>(page[at + 5]);
    }
  }
  FUZZ_CHECK(temperature == expected);
  if (temperature) FUZZ_CHECK(*temperature >= -128 && *temperature <= 127);
  return 0;
}
