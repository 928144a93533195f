// SPDX-License-Identifier: Apache-2.0
// What an NVMe drive answers: IDENTIFY CONTROLLER (the first 4096 bytes) and
// the SMART / Health log (the 512 after them).
#include <algorithm>
#include <array>

#include "fuzz/fuzz_support.h"
#include "smartcmd/nvme_pages.h"

namespace {

bool Printable(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, kNvmeIdentifySize> identify{};
  std::array<std::uint8_t, kNvmeHealthLogSize> log{};
  std::copy_n(data, std::min(size, identify.size()), identify.begin());
  if (size > identify.size())
    std::copy_n(data + identify.size(), std::min(size - identify.size(), log.size()), log.begin());

  const NvmeControllerIdentity id = ReadControllerIdentity(identify);
  FUZZ_CHECK(id.texts.serial.size() <= 20 && id.texts.model.size() <= 40 && id.texts.firmware.size() <= 8);
  FUZZ_CHECK(Printable(id.texts.serial) && Printable(id.texts.model) && Printable(id.texts.firmware));
  // Only the states the drive has can be non-operational.
  const unsigned states = identify[263] + 1u;
  if (states < 32) FUZZ_CHECK((id.sleepingStates >> states) == 0);

  const auto celsius = ReadCompositeTemperature(log);
  const unsigned kelvin = log[1] | (log[2] << 8);
  FUZZ_CHECK(celsius.has_value() == (kelvin != 0 && kelvin <= 528));
  if (celsius) FUZZ_CHECK(*celsius == static_cast<std::int32_t>(kelvin) - 273);
  return 0;
}
