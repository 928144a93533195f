// SPDX-License-Identifier: Apache-2.0
#include "emulator/register_dump.h"

#include <bitset>
#include <vector>

namespace emulator {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool IsHeader(const std::vector<std::string_view>& words) {
  if (words.size() < 16) return false;
  for (std::size_t i = 0; i < 16; ++i) {
    if (words[i].size() != 1 || HexDigit(words[i][0]) != static_cast<int>(i)) return false;
  }
  return true;
}

}  // namespace

bool ParseRegisterDump(std::string_view text, RegisterDump& out, std::string& error) {
  RegisterDump dump{};
  std::bitset<16> rowsSeen;
  int lineNo = 0;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  while (!text.empty()) {
    ++lineNo;
    const std::size_t eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);

    const auto words = Words(line);
    if (words.empty() || IsHeader(words)) continue;
    const std::string_view label = words[0];
    if (label.size() != 3 || label[2] != ':' || HexDigit(label[0]) < 0 || label[1] != '0') {
      return fail("expected a row \"00:\" to \"f0:\", found \"" + std::string(label) + "\"");
    }
    const int row = HexDigit(label[0]);
    if (rowsSeen[static_cast<std::size_t>(row)]) return fail("row " + std::string(label) + " appears twice");
    rowsSeen.set(static_cast<std::size_t>(row));
    if (words.size() < 17) return fail("row " + std::string(label) + " has fewer than 16 bytes");
    for (int col = 0; col < 16; ++col) {
      const std::string_view w = words[static_cast<std::size_t>(col + 1)];
      const std::size_t reg = static_cast<std::size_t>(row * 16 + col);
      if (w == "XX" || w == "xx") {
        dump[reg].reset();
        continue;
      }
      if (w.size() != 2 || HexDigit(w[0]) < 0 || HexDigit(w[1]) < 0) {
        return fail("\"" + std::string(w) + "\" is not a byte (two hex digits or XX)");
      }
      dump[reg] = static_cast<std::uint8_t>(HexDigit(w[0]) * 16 + HexDigit(w[1]));
    }
  }
  if (!rowsSeen.all()) {
    for (int row = 0; row < 16; ++row) {
      if (!rowsSeen[static_cast<std::size_t>(row)]) {
        lineNo = 0;
        error = "row " + std::string(1, "0123456789abcdef"[row]) + "0: missing";
        return false;
      }
    }
  }
  out = dump;
  return true;
}

}  // namespace emulator
