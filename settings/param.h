// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The monitor's whole configuration, held in memory with plain fields and stored
// as exactly 640 bytes, packed and little-endian (settings.dat). Booleans stay
// bytes so that whatever a file holds comes back byte for byte.

inline constexpr std::size_t kSlotCount = 27;
inline constexpr std::size_t kFanControlCount = 6;
inline constexpr std::size_t kSensorSlotSize = 21;
inline constexpr std::size_t kFanControlSize = 7;
inline constexpr std::size_t kParamSize = 640;

inline constexpr std::uint8_t kNotBound = 255;

// Slot positions.
enum SlotIndex : std::size_t {
  kSlotCpu = 0,
  kSlotSys = 1,
  kSlotAux = 2,
  kSlotHd0 = 3,  // HD0 .. HD7 at 3 .. 10
  kSlotVCoreA = 11,
  kSlotVCoreB = 12,
  kSlot2V5 = 13,
  kSlot3V3 = 14,
  kSlot5V = 15,
  kSlot12V = 16,
  kSlotMinus5V = 17,
  kSlotMinus12V = 18,
  kSlot5VSB = 19,
  kSlotVBat = 20,
  kSlotCpuFan = 21,
  kSlotSysFan = 22,
  kSlotAuxFan = 23,
  kSlotCpuFan2 = 24,
  kSlotSysFan2 = 25,
  kSlotAuxFan2 = 26,
};

inline constexpr std::size_t kDiskSlotCount = 8;
inline constexpr std::size_t kFirstVoltSlot = kSlotVCoreA;
inline constexpr std::size_t kFirstFanSlot = kSlotCpuFan;

// The names of the options tree, in slot order.
extern const std::array<const char*, kSlotCount> kSlotNames;

enum class SlotKind { kTemp, kDisk, kVolt, kFan };
SlotKind KindOfSlot(std::size_t slot);

// Source codes of FanControl.Source and TraySource.
inline constexpr std::uint8_t kSourceCpu = 16;
inline constexpr std::uint8_t kSourceSys = 17;
inline constexpr std::uint8_t kSourceAux = 18;

struct SensorSlot {
  std::uint8_t Chip = 0;        // +0  chip index, 255 = not bound; disk slots: disk number
  std::uint8_t Sensor = 0;      // +1  sensor number, from 1
  std::uint8_t AlarmOn = 0;     // +2
  float Correction = 0;         // +3
  std::int32_t AlarmMin = 0;    // +7
  std::int32_t AlarmMax = 0;    // +11
  std::uint8_t Shown = 0;       // +15
  std::uint8_t AlarmActive = 0; // +16
  float AlarmValue = 0;         // +17
};

struct FanControlRec {
  std::uint8_t Source = 0;     // +0  16 = Cpu, 17 = Sys, 18 = Aux
  std::int32_t Nominal = 0;    // +1  degrees Celsius
  std::uint8_t Enabled = 0;    // +5
  std::uint8_t PwmOutput = 0;  // +6  from 0, 255 = none
};

struct ParamRecord {
  std::array<SensorSlot, kSlotCount> Slots{};              // +0
  std::array<FanControlRec, kFanControlCount> FanControl{}; // +567
  std::uint8_t StartMinimized = 0;                         // +609
  std::uint8_t WindowMode = 0;                             // +610  0 desktop, 1 on top, 2 normal
  std::uint8_t DisplayMode = 0;                            // +611  0 normal, 1 simple
  std::int32_t Alpha = 0;                                  // +612
  std::int32_t SensorInterval = 0;                         // +616
  std::int32_t DiskInterval = 0;                           // +620
  std::int32_t WindowLeft = 0;                             // +624
  std::int32_t WindowTop = 0;                              // +628
  std::uint8_t TraySource = 0;                             // +632
  std::uint8_t Fahrenheit = 0;                             // +633
  std::uint8_t ShowServiceNotice = 0;                      // +634
  std::uint8_t ShowFanWarning = 0;                         // +635
  std::uint32_t TrayColor = 0;                             // +636  0x00BBGGRR

  bool operator==(const ParamRecord&) const;
};

// Field offsets in the stored record.
namespace param_offset {
inline constexpr std::size_t kSlots = 0;
inline constexpr std::size_t kFanControl = kSlots + kSlotCount * kSensorSlotSize;
inline constexpr std::size_t kStartMinimized = kFanControl + kFanControlCount * kFanControlSize;
inline constexpr std::size_t kWindowMode = 610;
inline constexpr std::size_t kDisplayMode = 611;
inline constexpr std::size_t kAlpha = 612;
inline constexpr std::size_t kSensorInterval = 616;
inline constexpr std::size_t kDiskInterval = 620;
inline constexpr std::size_t kWindowLeft = 624;
inline constexpr std::size_t kWindowTop = 628;
inline constexpr std::size_t kTraySource = 632;
inline constexpr std::size_t kFahrenheit = 633;
inline constexpr std::size_t kShowServiceNotice = 634;
inline constexpr std::size_t kShowFanWarning = 635;
inline constexpr std::size_t kTrayColor = 636;
}  // namespace param_offset
static_assert(param_offset::kFanControl == 567);
static_assert(param_offset::kStartMinimized == 609);
static_assert(param_offset::kTrayColor + 4 == kParamSize);

using ParamBytes = std::array<std::uint8_t, kParamSize>;

ParamBytes SerializeParam(const ParamRecord& p);
// Replaces the fields covered by the first bytes.size() bytes (at most 640);
// the rest of p keeps its values, as a short settings.dat demands.
void DeserializeParam(std::span<const std::uint8_t> bytes, ParamRecord& p);

// The process-wide settings record and the options dialog's working copy.
extern ParamRecord Param;
extern ParamRecord TempParam;
