// SPDX-License-Identifier: Apache-2.0
#include "hardware/kernel_drivers.h"

#include <algorithm>
#include <cctype>

#include "hardware/chipkind.h"

namespace {

using namespace chip_kind;
using sv = std::string_view;

// The voltage rails by the labels drivers give them (it87, nct6683, many
// embedded controllers); every row uses these after its own.
constexpr KernelBinding kRailLabels[] = {
    {kSlotVCoreA, "Vcore"}, {kSlotVCoreA, "CPU Vcore"}, {kSlot12V, "+12V"},
    {kSlot12V, "12V"},      {kSlot5V, "+5V"},           {kSlot5V, "5V"},
    {kSlot3V3, "+3.3V"},    {kSlot3V3, "3.3V"},         {kSlot3V3, "3VCC"},
    {kSlot5VSB, "5VSB"},    {kSlot5VSB, "+5VSB"},       {kSlotVBat, "Vbat"},
    {kSlotVBat, "VBAT"},
};
// No row takes a 3.3 V standby rail ("3VSB") for +5VSB: "+5VSB: 3.39 V" reads
// as a failing rail.

// AMD Zen: Tdie is the die itself, Tctl may carry a fan-control offset.
constexpr sv kK10tempNames[] = {"k10temp"};
constexpr KernelBinding kK10temp[] = {{kSlotCpu, "Tdie"}, {kSlotCpu, "Tctl", 1}};

constexpr sv kCoretempNames[] = {"coretemp"};
constexpr KernelBinding kCoretemp[] = {{kSlotCpu, "Package id 0", 1}};

// Nuvoton NCT67xx (nct6775 driver): SYSFAN is fan1/pwm1, CPUFAN fan2/pwm2,
// AUXFAN0 fan3/pwm3. The voltage inputs carry no labels; the rails the
// driver's documentation names are CPUVCORE in0, 3VCC in3, 3VSB in7, VBAT in8
// (3VSB has no row of its own).
constexpr sv kNct67Names[] = {"nct6106", "nct6116", "nct6775", "nct6776", "nct6779", "nct6791", "nct6792",
                              "nct6793", "nct6795", "nct6796", "nct6797", "nct6798", "nct6799"};
constexpr KernelBinding kNct67[] = {
    {kSlotCpu, "CPUTIN", 2}, {kSlotSys, "SYSTIN", 1}, {kSlotAux, "AUXTIN0", 3}, {kSlotVCoreA, "Vcore", 0},
    {kSlot3V3, "", 3},       {kSlotVBat, "", 8},      {kSlotCpuFan, "", 2},     {kSlotSysFan, "", 1},
    {kSlotAuxFan, "", 3},    {kSlotCpuFan2, "", 4},   {kSlotSysFan2, "", 5},    {kSlotAuxFan2, "", 6},
};
constexpr KernelPwmBinding kNct67Pwms[] = {{0, 2}, {1, 1}, {2, 3}, {3, 4}};

// ITE IT87xx (it87 driver): fan1 CPU, fan2 system, fan3 auxiliary, in0 Vcore;
// the internal rails are labelled.
constexpr sv kIt87Names[] = {"it87",   "it8603", "it8606", "it8607", "it8613", "it8620", "it8622", "it8625",
                             "it8628", "it8655", "it8665", "it8686", "it8705", "it8712", "it8716", "it8718",
                             "it8720", "it8721", "it8728", "it8732", "it8771", "it8772", "it8781", "it8782",
                             "it8783", "it8786", "it8790", "it8792", "it87952"};
constexpr KernelBinding kIt87[] = {
    {kSlotCpu, "", 2},    {kSlotSys, "", 1},    {kSlotAux, "", 3},    {kSlotVCoreA, "", 0},
    {kSlotCpuFan, "", 1}, {kSlotSysFan, "", 2}, {kSlotAuxFan, "", 3},
};
constexpr KernelPwmBinding kIt87Pwms[] = {{0, 1}, {1, 2}, {2, 3}};
constexpr std::uint16_t kIt87Direct[] = {kIte8712F, kIte8705};

// Winbond W83627EHF and relatives: SYSTIN temp1, CPUTIN temp2, AUXTIN temp3.
constexpr sv kW83627ehfNames[] = {"w83627ehf", "w83627dhg", "w83627dhg-p",
                                  "w83627uhg", "w83667hg",  "w83667hg-b"};
constexpr KernelBinding kW83627ehf[] = {
    {kSlotCpu, "CPUTIN", 2}, {kSlotSys, "SYSTIN", 1}, {kSlotAux, "AUXTIN", 3}, {kSlotVCoreA, "", 0},
    {kSlotCpuFan, "", 2},    {kSlotSysFan, "", 1},    {kSlotAuxFan, "", 3},    {kSlotCpuFan2, "", 4},
};
constexpr KernelPwmBinding kW83627ehfPwms[] = {{0, 2}, {1, 1}, {2, 3}, {3, 4}};
constexpr std::uint16_t kW83627ehfDirect[] = {kW83627EHF};

// The older Winbond chips and the ASUS ones: their drivers number the inputs
// as the chips' own registers do, and report each input's pin voltage. Rails
// wired straight to a pin (the cores, +3.3V, the battery) read as they are;
// +5V, +12V, the negative rails and +5VSB come through the board's resistors,
// which the kernel does not know, so they stay unbound.
constexpr sv kW83627hfNames[] = {"w83627hf", "w83627thf", "w83697hf", "w83637hf"};
constexpr sv kW83781dNames[] = {"w83781d", "w83782d", "w83783s", "as99127f"};
constexpr KernelBinding kWinbond[] = {
    {kSlotCpu, "", 2},    {kSlotSys, "", 1},    {kSlotAux, "", 3},    {kSlotVCoreA, "", 0},
    {kSlotCpuFan, "", 1}, {kSlotSysFan, "", 2}, {kSlotAuxFan, "", 3},
};
// W83781D, W83782D, W83783S, AS99127F: VCoreA in0, VCoreB in1, +3.3V in2,
// VBAT in8 (W83782D); the W83783S has no in1.
constexpr KernelBinding kW83781dBindings[] = {
    {kSlotCpu, "", 2}, {kSlotSys, "", 1},  {kSlotAux, "", 3},    {kSlotVCoreA, "", 0}, {kSlotVCoreB, "", 1},
    {kSlot3V3, "", 2}, {kSlotVBat, "", 8}, {kSlotCpuFan, "", 1}, {kSlotSysFan, "", 2}, {kSlotAuxFan, "", 3},
};
// ASB100: VCore1 in0, VCore2 in1, +3.3V in2.
constexpr KernelBinding kAsb100Bindings[] = {
    {kSlotCpu, "", 2}, {kSlotSys, "", 1},    {kSlotAux, "", 3},    {kSlotVCoreA, "", 0}, {kSlotVCoreB, "", 1},
    {kSlot3V3, "", 2}, {kSlotCpuFan, "", 1}, {kSlotSysFan, "", 2}, {kSlotAuxFan, "", 3},
};
constexpr KernelPwmBinding kWinbondPwms[] = {{0, 1}, {1, 2}, {2, 3}};
constexpr std::uint16_t kW83627hfDirect[] = {kW83627HF, kW83627THF, kW83637HF, kW83697HF};
constexpr std::uint16_t kW83781dDirect[] = {kW83781D, kW83782D, kW83783S, kAs99127fIsa, kAs99127fRev2};

constexpr sv kAsb100Names[] = {"asb100"};
constexpr std::uint16_t kAsb100Direct[] = {kAsb100, kAs99127fRev1};

// LM87: the chip scales its inputs itself and the driver reports the rails:
// +2.5V in0 (absent when the pin serves a second diode), Vccp1 in1, +5V in3,
// +12V in4, Vccp2 in5. in2 is the chip's own supply, 3.3 V or 5 V as the board
// wired it: no row.
constexpr sv kLm87Names[] = {"lm87"};
constexpr KernelBinding kLm87Bindings[] = {{kSlotCpu, "", 1},    {kSlotSys, "", 2},    {kSlot2V5, "", 0},
                                           {kSlotVCoreA, "", 1}, {kSlot5V, "", 3},     {kSlot12V, "", 4},
                                           {kSlotVCoreB, "", 5}, {kSlotCpuFan, "", 1}, {kSlotSysFan, "", 2}};

// LM85 and its relatives (lm85 driver): the chip scales its inputs itself, so
// the driver reports the rails: +2.5V in0, Vccp in1, +3.3V in2, +5V in3,
// +12V in4. Remote diode 1 temp1, the chip temp2, remote diode 2 temp3.
constexpr sv kLm85Names[] = {"lm85",     "lm85b",    "lm85c",    "adm1027",  "adt7463",  "adt7468",
                             "emc6d100", "emc6d101", "emc6d102", "emc6d103", "emc6d103s"};
constexpr KernelBinding kLm85Bindings[] = {
    {kSlotCpu, "", 1},    {kSlotSys, "", 2},    {kSlotAux, "", 3},    {kSlot2V5, "", 0},
    {kSlotVCoreA, "", 1}, {kSlot3V3, "", 2},    {kSlot5V, "", 3},     {kSlot12V, "", 4},
    {kSlotCpuFan, "", 1}, {kSlotSysFan, "", 2}, {kSlotAuxFan, "", 3},
};
constexpr KernelPwmBinding kLm85Pwms[] = {{0, 1}, {1, 2}, {2, 3}};
constexpr std::uint16_t kLm87Direct[] = {kLm87};

constexpr sv kLm90Names[] = {"lm90"};
constexpr KernelBinding kLm90Bindings[] = {{kSlotCpu, "", 2}, {kSlotSys, "", 1}};
constexpr std::uint16_t kLm90Direct[] = {kLm90};

constexpr sv kLm75Names[] = {"lm75"};
constexpr KernelBinding kLm75Bindings[] = {{kSlotAux, "", 1}};
constexpr std::uint16_t kLm75Direct[] = {kLm75};

constexpr sv kDiskNames[] = {"drivetemp", "nvme"};

constexpr KernelDriver kDrivers[] = {
    {.kind = kKernelK10temp, .names = kK10tempNames, .rank = 0, .bindings = kK10temp},
    {.kind = kKernelCoretemp, .names = kCoretempNames, .rank = 0, .bindings = kCoretemp},
    {.kind = kKernelNct67, .names = kNct67Names, .bindings = kNct67, .pwms = kNct67Pwms},
    {.kind = kKernelIt87,
     .names = kIt87Names,
     .bindings = kIt87,
     .pwms = kIt87Pwms,
     .directKinds = kIt87Direct},
    {.kind = kKernelW83627ehf,
     .names = kW83627ehfNames,
     .bindings = kW83627ehf,
     .pwms = kW83627ehfPwms,
     .directKinds = kW83627ehfDirect},
    {.kind = kKernelW83627hf,
     .names = kW83627hfNames,
     .bindings = kWinbond,
     .pwms = kWinbondPwms,
     .directKinds = kW83627hfDirect},
    {.kind = kKernelW83781d,
     .names = kW83781dNames,
     .bindings = kW83781dBindings,
     .pwms = kWinbondPwms,
     .directKinds = kW83781dDirect},
    {.kind = kKernelAsb100, .names = kAsb100Names, .bindings = kAsb100Bindings, .directKinds = kAsb100Direct},
    {.kind = kKernelLm85, .names = kLm85Names, .bindings = kLm85Bindings, .pwms = kLm85Pwms},
    {.kind = kKernelLm87, .names = kLm87Names, .bindings = kLm87Bindings, .directKinds = kLm87Direct},
    {.kind = kKernelLm90, .names = kLm90Names, .bindings = kLm90Bindings, .directKinds = kLm90Direct},
    {.kind = kKernelLm75,
     .names = kLm75Names,
     .rank = 2,
     .bindings = kLm75Bindings,
     .directKinds = kLm75Direct},
    {.kind = kKernelDisk, .names = kDiskNames, .disk = true},
};

constexpr KernelDriver kOther{.kind = kKernelOther, .rank = 3, .bindByOrder = true};

bool SameText(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::span<const KernelBinding> RailLabelBindings() {
  return kRailLabels;
}

const KernelDriver& KernelDriverOf(std::string_view name) {
  for (const KernelDriver& d : kDrivers) {
    for (std::string_view n : d.names) {
      if (SameText(n, name)) return d;
    }
  }
  return kOther;
}

const KernelDriver& OtherKernelDriver() {
  return kOther;
}

bool SameLabel(std::string_view a, std::string_view b) {
  return SameText(a, b);
}
