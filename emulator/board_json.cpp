// SPDX-License-Identifier: Apache-2.0
#include "emulator/board_json.h"

#include <cstdio>

namespace emulator {

bool ParseNumberText(std::string_view text, std::uint32_t& out) {
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    if (digit >= base) return false;
    v = v * base + digit;
    if (v > 0xFFFFFFFFu) return false;
  }
  out = static_cast<std::uint32_t>(v);
  return true;
}

bool ParseNumber(const nlohmann::json& value, std::uint32_t& out) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > 0xFFFFFFFFu) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
  }
  if (value.is_string()) return ParseNumberText(value.get_ref<const std::string&>(), out);
  return false;
}

std::string HexText(std::uint32_t value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, value);
  return buf;
}

std::string ObjectReader::PlaceOf(std::string_view key) const {
  // JSON pointer escaping: "~" and "/" inside a key.
  std::string place = place_ + "/";
  for (char c : key) {
    if (c == '~') {
      place += "~0";
    } else if (c == '/') {
      place += "~1";
    } else {
      place += c;
    }
  }
  return place;
}

void BoardErrors::Fail(const std::string& place, const std::string& problem) {
  if (message_.empty()) message_ = (place.empty() ? std::string("/") : place) + ": " + problem;
}

ObjectReader::ObjectReader(const nlohmann::json& value, std::string place, BoardErrors& errors)
    : value_(value), place_(std::move(place)), errors_(errors) {
  if (!value_.is_object()) errors_.Fail(place_, "expected an object");
}

const nlohmann::json* ObjectReader::Take(std::string_view key) {
  if (!value_.is_object()) return nullptr;
  const auto it = value_.find(std::string(key));
  if (it == value_.end()) return nullptr;
  taken_.emplace(key);
  return &*it;
}

bool ObjectReader::Number(std::string_view key, std::uint32_t min, std::uint32_t max, std::uint32_t& out,
                          bool required) {
  const nlohmann::json* v = Take(key);
  if (v == nullptr) {
    if (required) errors_.Fail(PlaceOf(key), "missing");
    return !required;
  }
  std::uint32_t n = 0;
  if (!ParseNumber(*v, n)) {
    errors_.Fail(PlaceOf(key), "expected a number (e.g. 45 or \"0x2D\"), found " + v->dump());
    return false;
  }
  if (n < min || n > max) {
    // Registers, addresses and ids read best in hex; counts in decimal.
    const auto text = [max](std::uint32_t number) {
      return max > 0xFFFF ? std::to_string(number) : HexText(number, max > 0xFF ? 4 : 2);
    };
    errors_.Fail(PlaceOf(key), text(n) + " is out of range " + text(min) + ".." + text(max));
    return false;
  }
  out = n;
  return true;
}

bool ObjectReader::Bool(std::string_view key, bool& out, bool required) {
  const nlohmann::json* v = Take(key);
  if (v == nullptr) {
    if (required) errors_.Fail(PlaceOf(key), "missing");
    return !required;
  }
  if (!v->is_boolean()) {
    errors_.Fail(PlaceOf(key), "expected true or false, found " + v->dump());
    return false;
  }
  out = v->get<bool>();
  return true;
}

bool ObjectReader::String(std::string_view key, std::string& out, bool required) {
  const nlohmann::json* v = Take(key);
  if (v == nullptr) {
    if (required) errors_.Fail(PlaceOf(key), "missing");
    return !required;
  }
  if (!v->is_string()) {
    errors_.Fail(PlaceOf(key), "expected a string, found " + v->dump());
    return false;
  }
  out = v->get<std::string>();
  return true;
}

bool ObjectReader::Finish() {
  if (value_.is_object()) {
    for (const auto& item : value_.items()) {
      if (!taken_.contains(item.key())) errors_.Fail(PlaceOf(item.key()), "unknown key");
    }
  }
  return errors_.ok();
}

}  // namespace emulator
