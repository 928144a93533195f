// SPDX-License-Identifier: Apache-2.0
#include "display/value_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

constexpr char kDegree = '\xB0';

// Rounds |value| once to whichever is coarser: `sigDigits` significant digits or
// `decimals` digits after the point, half away from zero, working on the exact
// decimal expansion of the binary value. Returns the digits of the rounded
// magnitude as a whole number of 10^-decimals units.
std::string RoundedUnits(double magnitude, int sigDigits, int decimals) {
  // A float widened to double has an exact decimal expansion of at most a few
  // dozen significant digits in the range of voltages; 60 digits covers it.
  // std::to_chars gives the same correctly rounded digits as printf's "%.60e"
  // at a fraction of its cost.
  char buf[96];
  const std::to_chars_result written =
      std::to_chars(buf, buf + sizeof buf - 1, magnitude, std::chars_format::scientific, 60);
  *written.ptr = '\0';
  std::string digits;
  const char* p = buf;
  for (; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  }
  const int exponent = std::atoi(p + 1);  // value = d.ddd × 10^exponent
  if (magnitude == 0) return "0";
  // Digits kept: up to the 10^-decimals place, and no more than sigDigits.
  int keep = exponent + 1 + decimals;
  if (keep > sigDigits) keep = sigDigits;
  const int droppedPlaces = exponent + 1 + decimals - keep;  // zeros to append after rounding
  std::string kept = keep > 0 ? digits.substr(0, static_cast<std::size_t>(keep)) : std::string();
  const bool roundUp = keep >= 0 && static_cast<std::size_t>(keep) < digits.size() &&
                       digits[static_cast<std::size_t>(keep)] >= '5';
  if (kept.empty()) kept = "0";
  if (roundUp) {
    int i = static_cast<int>(kept.size()) - 1;
    for (; i >= 0; --i) {
      if (kept[static_cast<std::size_t>(i)] == '9') {
        kept[static_cast<std::size_t>(i)] = '0';
      } else {
        ++kept[static_cast<std::size_t>(i)];
        break;
      }
    }
    if (i < 0) kept.insert(kept.begin(), '1');
  }
  kept.append(static_cast<std::size_t>(droppedPlaces > 0 ? droppedPlaces : 0), '0');
  const std::size_t nz = kept.find_first_not_of('0');
  return nz == std::string::npos ? "0" : kept.substr(nz);
}

__extension__ typedef unsigned __int128 Wide;

Wide PowerOfTen(int n) {
  Wide r = 1;
  for (; n > 0; --n) r *= 10;
  return r;
}

// RoundedUnits for a float, in integers: a float is exactly m / 2^k with m
// below 2^24, so scaling by powers of ten and rounding half up are exact in
// 128 bits. Nothing outside the range it covers (|x| from about 1e-11 to
// 2^23, at most 9 decimals); those go the general way.
std::optional<std::string> RoundedFloatUnits(float magnitude, int sigDigits, int decimals) {
  if (!(magnitude > 0.0f) || !std::isfinite(magnitude) || decimals > 9 || sigDigits < 1) return std::nullopt;
  int exp2 = 0;
  const float fraction = std::frexp(magnitude, &exp2);  // magnitude = fraction × 2^exp2, fraction in [0.5, 1)
  const Wide m = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
  const int k = 24 - exp2;  // magnitude = m / 2^k
  if (k < 1 || k > 60) return std::nullopt;
  const Wide den = Wide{1} << k;
  // The decimal exponent e: 10^e <= magnitude < 10^(e+1).
  const auto atLeast = [&](int e) { return e >= 0 ? PowerOfTen(e) * den <= m : den <= m * PowerOfTen(-e); };
  int e = 0;
  while (atLeast(e + 1)) ++e;
  while (!atLeast(e)) --e;
  // The last digit kept stands for 10^place; round half up there.
  const int place = std::max(-decimals, e + 1 - sigDigits);
  Wide num = m;
  Wide per = den;
  if (place < 0) {
    num *= PowerOfTen(-place);
  } else {
    per *= PowerOfTen(place);
  }
  Wide units = (2 * num + per) / (2 * per) * PowerOfTen(place + decimals);
  if (units == 0) return std::string("0");
  std::string digits;
  for (; units != 0; units /= 10)
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(units % 10)));
  return digits;
}

// A whole number of 10^-decimals units written with exactly `decimals`
// decimals; a minus sign only when something other than zero is left.
std::string UnitsText(std::string units, int decimals, bool negativeValue, char decimalSeparator) {
  const bool negative = negativeValue && units != "0";
  if (units.size() <= static_cast<std::size_t>(decimals)) {
    units.insert(units.begin(), static_cast<std::size_t>(decimals) + 1 - units.size(), '0');
  }
  const std::size_t point = units.size() - static_cast<std::size_t>(decimals);
  std::string text = negative ? "-" : "";
  text += units.substr(0, point);
  if (decimals > 0) {
    text += decimalSeparator;
    text += units.substr(point);
  }
  return text;
}

}  // namespace

long long CelsiusToFahrenheit(std::int32_t celsius) {
  return static_cast<long long>(std::ceil(static_cast<double>(celsius) * 9.0 / 5.0 + 32.0));
}

std::string GetFahrString(std::int32_t celsius) {
  const long long f = CelsiusToFahrenheit(celsius);
  return std::to_string(celsius) + ' ' + kDegree + "C / " + std::to_string(f) + ' ' + kDegree + 'F';
}

std::string FanText(std::int32_t rpm) {
  return std::to_string(rpm) + " RPM";
}

std::string PowerLineText(std::int32_t duty) {
  return "Power = " + std::to_string(duty) + "%";
}

std::string FanWithPowerText(std::int32_t rpm, std::int32_t duty) {
  return FanText(rpm) + "\r\n" + PowerLineText(duty);
}

std::string FixedText(double value, int decimals, char decimalSeparator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (decimals < 0) decimals = 0;
  return UnitsText(RoundedUnits(std::fabs(value), 3, decimals), decimals, value < 0, decimalSeparator);
}

std::string VoltNumberText(float volts, char decimalSeparator) {
  // Every voltage on every tick: the integer way where it covers the value.
  std::optional<std::string> units = RoundedFloatUnits(std::fabs(volts), 3, 2);
  if (!units.has_value()) return FixedText(static_cast<double>(volts), 2, decimalSeparator);
  return UnitsText(std::move(*units), 2, volts < 0, decimalSeparator);
}

std::string VoltText(float volts, char decimalSeparator) {
  return VoltNumberText(volts, decimalSeparator) + " V";
}

bool IsOutOfRange(const SensorSlot& slot, double value) {
  if (slot.Shown == 0 || slot.AlarmOn == 0) return false;
  const bool inBand =
      static_cast<double>(slot.AlarmMin) < value && value < static_cast<double>(slot.AlarmMax);
  return !inBand;
}

std::string Cp1252ToUtf8(std::string_view text) {
  // Code points of 0x80..0x9F; the five bytes Windows-1252 leaves undefined keep
  // their C1 control code point, as the system's own conversion does.
  static constexpr std::array<char16_t, 32> kHigh = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    const unsigned cp = (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80u] : b;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}
