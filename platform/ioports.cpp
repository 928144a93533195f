// SPDX-License-Identifier: Apache-2.0
#include "platform/ioports.h"

#include <cctype>
#include <cstdio>

namespace platform {

namespace {

bool ParseHex(std::string_view text, std::uint32_t& out) {
  if (text.empty() || text.size() > 8) return false;
  std::uint32_t v = 0;
  for (char c : text) {
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                  : -1;
    if (digit < 0) return false;
    v = (v << 4) | static_cast<std::uint32_t>(digit);
  }
  out = v;
  return true;
}

// "dddd:bb:dd.f": the range belongs to a PCI function; the driver that
// claims it appears nested below.
bool IsPciFunctionName(std::string_view name) {
  if (name.size() != 12 || name[4] != ':' || name[7] != ':' || name[10] != '.') return false;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u}) {
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

bool IsContainer(std::string_view name) {
  return name.starts_with("PCI Bus") || name.starts_with("pnp ") || name == "reserved" ||
         name == "PCI conf1" || IsPciFunctionName(name);
}

std::string Describe(const IoportsEntry& e) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04x-%04x : ", e.first, e.last);
  return buf + e.name;
}

void CollectClaims(const std::vector<IoportsEntry>& entries, std::uint32_t first, std::uint32_t last,
                   std::vector<std::string>& out) {
  for (const IoportsEntry& e : entries) {
    // 0000-0000 is how the kernel hides a range from a reader without CAP_SYS_ADMIN.
    const bool hidden = e.first == 0 && e.last == 0;
    if (!hidden && e.first <= last && first <= e.last && !IsContainer(e.name)) out.push_back(Describe(e));
  }
}

}  // namespace

std::vector<IoportsEntry> ParseIoports(std::string_view text) {
  std::vector<IoportsEntry> entries;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);

    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    line.remove_prefix(indent);
    const std::size_t dash = line.find('-');
    const std::size_t colon = line.find(" : ");
    if (dash == std::string_view::npos || colon == std::string_view::npos || dash > colon) continue;
    IoportsEntry e;
    if (!ParseHex(line.substr(0, dash), e.first) ||
        !ParseHex(line.substr(dash + 1, colon - dash - 1), e.last) || e.last < e.first) {
      continue;
    }
    e.depth = static_cast<unsigned>(indent / 2);
    e.name = std::string(line.substr(colon + 3));
    while (!e.name.empty() && (e.name.back() == '\r' || e.name.back() == ' ')) e.name.pop_back();
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<std::string> FindPortOwners(std::string_view ioportsText, std::uint32_t first,
                                        std::uint32_t last) {
  std::vector<std::string> owners;
  CollectClaims(ParseIoports(ioportsText), first, last, owners);
  return owners;
}

}  // namespace platform
