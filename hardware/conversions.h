// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// Conversions of raw register values shared by the family readouts. A raw value
// is what ChipRegRead returned: 0..255, or -1 for a failed SMBus read, which the
// conversions take as it stands (its low byte for temperatures, its low 16 bits
// for voltages and fan counts).

// Two's-complement byte, widened.
inline std::int32_t SignedTemp(int raw) {
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(raw & 0xFF));
}

inline std::int32_t RawWord(int raw) {
  return raw & 0xFFFF;
}

// A fan divisor code (2 or 3 bits) as its divisor, 2 to the power of the code.
inline std::int32_t DivisorOfCode(unsigned code) {
  return std::int32_t{1} << (code & 7u);
}

// 1350000 / (count * divisor) rounded up; 0 for counts 0 and 255.
std::int32_t FanRpm(std::int32_t count, std::int32_t divisor);

// The LM75 temperature on the monitor's scale from its signed register byte t:
// the smallest integer not below t * 30 / 43 + 25.
std::int32_t Lm75Celsius(std::int32_t t);

// A voltage formula: ((r * step - sub) / factor or * factor) + add, negated when
// asked. The neutral parts (sub 0, factor 1, add 0) leave the value unchanged to
// the last bit, so each formula computes exactly what its own expression would.
struct VoltFormula {
  double step;
  double sub;
  double factor;
  bool multiply;  // false: divide by factor
  double add;
  bool negate;
};

inline constexpr VoltFormula Scaled(double step, double divisor = 1.0) {
  return {step, 0.0, divisor, false, 0.0, false};
}
// r * step * factor, negated when asked.
inline constexpr VoltFormula Times(double step, double factor, bool negate = false) {
  return {step, 0.0, factor, true, 0.0, negate};
}

// Volts from a raw register value, computed in double.
inline double ApplyFormula(const VoltFormula& f, int raw) {
  const double x = static_cast<double>(RawWord(raw)) * f.step - f.sub;
  const double y = (f.multiply ? x * f.factor : x / f.factor) + f.add;
  return f.negate ? -y : y;
}

inline float ToVolts(const VoltFormula& f, int raw) {
  return static_cast<float>(ApplyFormula(f, raw));
}
