// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Reading the objects of a board file. Every problem is reported with its
// place, a JSON pointer such as "/smbus/2/address"; only the first problem is
// kept, as the person fixing the file fixes one thing at a time.
namespace emulator {

// Numbers are JSON unsigned integers or strings "0x.." (hex) or decimal digits.
bool ParseNumber(const nlohmann::json& value, std::uint32_t& out);
// The same for text alone (object keys such as "0x4E").
bool ParseNumberText(std::string_view text, std::uint32_t& out);
std::string HexText(std::uint32_t value, int digits = 2);

class BoardErrors {
 public:
  bool ok() const { return message_.empty(); }
  // Keeps the first problem: "<place>: <problem>".
  void Fail(const std::string& place, const std::string& problem);
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// One JSON object of the file: each key is taken at most once; Finish reports
// the keys nobody took as unknown.
class ObjectReader {
 public:
  ObjectReader(const nlohmann::json& value, std::string place, BoardErrors& errors);

  const std::string& place() const { return place_; }
  std::string PlaceOf(std::string_view key) const;
  BoardErrors& errors() { return errors_; }
  bool ok() const { return errors_.ok(); }

  // The value of key, or nullptr when the key is absent (or this is no object).
  const nlohmann::json* Take(std::string_view key);
  // Returns false only on a bad value; an absent optional key leaves out alone.
  bool Number(std::string_view key, std::uint32_t min, std::uint32_t max, std::uint32_t& out,
              bool required = false);
  bool Bool(std::string_view key, bool& out, bool required = false);
  bool String(std::string_view key, std::string& out, bool required = false);
  // Reports every key not taken; true when the object had no problem at all.
  bool Finish();

 private:
  const nlohmann::json& value_;
  std::string place_;
  BoardErrors& errors_;
  std::set<std::string, std::less<>> taken_;
};

}  // namespace emulator
