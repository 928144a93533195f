// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A 256-register dump in the text layout that isadump and i2cdump print:
//
//        0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f
//   00: 12 34 ff XX ...
//   ...
//   f0: ...
//
// Every row "NN:" from 00 to f0 appears once with 16 two-digit hex bytes;
// "XX" marks a register that could not be read. The header row, blank lines
// and whatever follows the 16 bytes of a row (i2cdump's character column) are
// ignored.
namespace emulator {

using RegisterDump = std::array<std::optional<std::uint8_t>, 256>;

// False with a message naming the line on text that is not such a dump.
bool ParseRegisterDump(std::string_view text, RegisterDump& out, std::string& error);

}  // namespace emulator
