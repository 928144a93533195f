// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/param.h"

// The value texts of the monitor, shared by the main window, the tray tooltip,
// the alarm lines, the options dialog and corvane-report. Every text is
// Windows-1252 bytes (the degree sign is 0xB0); Cp1252ToUtf8 converts at the
// edge to the terminal or the toolkit.

// A Celsius temperature in Fahrenheit, rounded up (40 → 104, 37 → 99).
long long CelsiusToFahrenheit(std::int32_t celsius);
// "40 °C / 104 °F": Celsius, then Fahrenheit rounded up.
std::string GetFahrString(std::int32_t celsius);
// "2812 RPM".
std::string FanText(std::int32_t rpm);
// "Power = 75%".
std::string PowerLineText(std::int32_t duty);
// The fan text, CR LF, then the power line.
std::string FanWithPowerText(std::int32_t rpm, std::int32_t duty);
// fixed(x, d): x rounded once to whichever keeps fewer digits, three
// significant digits or d decimals, written with exactly d decimals
// ("0.3" for 0.3 with d = 1, "123.0" for 123.4 with d = 1).
std::string FixedText(double value, int decimals, char decimalSeparator = '.');
// The voltage number: rounded to 3 significant digits, shown with exactly 2
// decimals ("12.20" for 12.16, "1.50" for 1.504); `decimalSeparator` is the
// locale's.
std::string VoltNumberText(float volts, char decimalSeparator = '.');
// The voltage number followed by " V".
std::string VoltText(float volts, char decimalSeparator = '.');

// The range test of the alarm rule: true when the slot is shown, its alarm is on
// and the value lies outside the open band AlarmMin < value < AlarmMax.
// Temperatures and fans pass whole numbers, voltages the unrounded float.
bool IsOutOfRange(const SensorSlot& slot, double value);

// Windows-1252 bytes to UTF-8.
std::string Cp1252ToUtf8(std::string_view text);
