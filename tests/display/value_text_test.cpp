// SPDX-License-Identifier: Apache-2.0
#include "display/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

struct TempCase {
  std::int32_t celsius;
  const char* text;  // Windows-1252
};

TEST(ValueTextTest, TemperatureShowsCelsiusAndFahrenheitRoundedUp) {
  const TempCase cases[] = {
      {40,
       "40 \xB0"
       "C / 104 \xB0"
       "F"},
      {37,
       "37 \xB0"
       "C / 99 \xB0"
       "F"},
      {-1,
       "-1 \xB0"
       "C / 31 \xB0"
       "F"},
      {-18,
       "-18 \xB0"
       "C / 0 \xB0"
       "F"},
      {-5,
       "-5 \xB0"
       "C / 23 \xB0"
       "F"},
      {45,
       "45 \xB0"
       "C / 113 \xB0"
       "F"},
      {0,
       "0 \xB0"
       "C / 32 \xB0"
       "F"},
      {-40,
       "-40 \xB0"
       "C / -40 \xB0"
       "F"},
      {std::numeric_limits<std::int32_t>::min(),
       "-2147483648 \xB0"
       "C / -3865470534 \xB0"
       "F"},
  };
  for (const TempCase& c : cases) EXPECT_EQ(GetFahrString(c.celsius), c.text) << c.celsius;
}

TEST(ValueTextTest, FanAndPowerLines) {
  EXPECT_EQ(FanText(2812), "2812 RPM");
  EXPECT_EQ(FanText(0), "0 RPM");
  EXPECT_EQ(PowerLineText(75), "Power = 75%");
  EXPECT_EQ(FanWithPowerText(2812, 75), "2812 RPM\r\nPower = 75%");
}

struct VoltCase {
  float volts;
  const char* text;
};

TEST(ValueTextTest, VoltageHasThreeSignificantDigitsAndTwoDecimals) {
  const VoltCase cases[] = {
      {1.504f, "1.50"},      {3.312f, "3.31"},  {5.0f, "5.00"},    {12.16f, "12.20"},    {-12.06f, "-12.10"},
      {-4.96f, "-4.96"},     {11.96f, "12.00"}, {9.996f, "10.00"}, {-14.909f, "-14.90"}, {0.0f, "0.00"},
      {0.456f, "0.46"},      {0.0456f, "0.05"}, {0.004f, "0.00"},  {-0.004f, "0.00"},    {0.006f, "0.01"},
      {1048.56f, "1050.00"}, {1.125f, "1.13"},  // an exact binary tie rounds away from zero
  };
  for (const VoltCase& c : cases) EXPECT_EQ(VoltNumberText(c.volts), c.text) << c.volts;
}

TEST(ValueTextTest, VoltageNumberIsTheGeneralRoundingOfTheFloatAcrossItsRange) {
  // The voltage's own integer rounding against the general one: floats of
  // every binary exponent from far below a millivolt to beyond its range,
  // both signs, and the values nearest each decimal tie.
  std::vector<float> values = {0.005f, 0.015f,     0.125f, 0.375f,     1.125f,     2.675f, 9.995f, 99.95f,
                               999.5f, 0.0049999f, 1e-12f, 8388607.0f, 8388608.0f, 3e9f,   0.0f,   -0.0f};
  std::uint32_t state = 12345;
  for (int exponent = -45; exponent <= 34; ++exponent) {
    for (int i = 0; i < 400; ++i) {
      state = state * 1664525u + 1013904223u;
      const float mantissa = 0.5f + static_cast<float>(state >> 8) / static_cast<float>(1u << 25);
      values.push_back(std::ldexp(mantissa, exponent));
    }
  }
  for (int hundredths = 0; hundredths < 20000; ++hundredths) {
    const float tie = (static_cast<float>(hundredths) + 0.5f) / 100.0f;
    values.push_back(tie);
    values.push_back(std::nextafter(tie, 0.0f));
    values.push_back(std::nextafter(tie, 1e9f));
  }
  int mismatches = 0;
  for (const float v : values) {
    for (const float signed_ : {v, -v}) {
      const std::string general = FixedText(static_cast<double>(signed_), 2, ',');
      if (VoltNumberText(signed_, ',') != general) {
        ADD_FAILURE() << signed_ << ": " << VoltNumberText(signed_, ',') << " against " << general;
        if (++mismatches > 10) return;
      }
    }
  }
}

TEST(ValueTextTest, VoltageTextTakesTheLocaleSeparatorAndUnit) {
  EXPECT_EQ(VoltText(12.16f), "12.20 V");
  EXPECT_EQ(VoltText(-4.96f, ','), "-4,96 V");
}

struct RangeCase {
  std::uint8_t shown, alarmOn;
  std::int32_t min, max;
  double value;
  bool out;
};

TEST(ValueTextTest, OutOfRangeOnlyWhenShownAlarmedAndOutsideTheOpenBand) {
  const RangeCase cases[] = {
      {1, 1, 20, 50, 21, false},
      {1, 1, 20, 50, 49, false},
      {1, 1, 20, 50, 50, true},
      {1, 1, 20, 50, 20, true},
      {1, 1, 20, 50, 19, true},
      {0, 1, 20, 50, 99, false},
      {1, 0, 20, 50, 99, false},
      {1, 1, 50, 20, 35, true},
      {1, 1, 30, 30, 30, true},
      {1, 1, 11, 12, 12.16, true},
      {1, 1, 11, 12, 11.96, false},
      {1, 1, 11, 14, 11.0000001, false},  // a float just above the integer limit is inside
  };
  for (const RangeCase& c : cases) {
    SensorSlot s;
    s.Shown = c.shown;
    s.AlarmOn = c.alarmOn;
    s.AlarmMin = c.min;
    s.AlarmMax = c.max;
    EXPECT_EQ(IsOutOfRange(s, c.value), c.out) << c.min << " < " << c.value << " < " << c.max;
  }
}

TEST(ValueTextTest, Cp1252ConvertsToUtf8) {
  EXPECT_EQ(Cp1252ToUtf8("37 \xB0"
                         "C"),
            "37 \xC2\xB0"
            "C");
  EXPECT_EQ(Cp1252ToUtf8("\x80\x99\x9F"), "\xE2\x82\xAC\xE2\x84\xA2\xC5\xB8");
  EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xC2\x81");
  EXPECT_EQ(Cp1252ToUtf8("plain"), "plain");
}

}  // namespace
