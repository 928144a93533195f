// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "settings/param.h"

// What Corvane knows of the kernel's hwmon drivers, one row per driver (the
// rows live in kernel_drivers.cpp): the names its devices carry, the default
// bindings of its sensors, which PWM output drives which fan slot, and which
// chips of the direct route it drives as well.

// Slot := the input labelled `label` (compared without regard to case), else
// the input numbered `number` (tempN, inN, fanN; -1: none). The sort of input
// is the slot's.
struct KernelBinding {
  SlotIndex slot;
  std::string_view label;
  int number = -1;
};

// FanControl record `record` (0 CpuFan .. 5 AuxFan2) drives pwmN, N = `pwm`.
struct KernelPwmBinding {
  std::uint8_t record;
  std::uint8_t pwm;
};

struct KernelDriver {
  std::uint16_t kind = 0;                     // ChipEntry.Kind (chipkind.h)
  std::span<const std::string_view> names{};  // the `name` of its devices
  // Drivers of a lower rank bind first: the CPU's own sensor takes the Cpu
  // slot before a board's chip offers its CPUTIN.
  std::uint8_t rank = 1;
  std::span<const KernelBinding> bindings{};
  std::span<const KernelPwmBinding> pwms{};
  // Direct-route kinds of the same chip: a device of this driver is not
  // listed again when the direct route found one of them.
  std::span<const std::uint16_t> directKinds{};
  bool disk = false;  // a disk's sensor: it belongs to the disk rows
  // Bind Cpu, Sys, Aux and the first three fan slots to the first inputs in
  // order (drivers without a row).
  bool bindByOrder = false;
};

// The row of a device's `name`; drivers without a row get OtherKernelDriver().
const KernelDriver& KernelDriverOf(std::string_view name);
const KernelDriver& OtherKernelDriver();
// The rails by their usual labels, tried after a row's own bindings.
std::span<const KernelBinding> RailLabelBindings();
// Labels compare without regard to case.
bool SameLabel(std::string_view a, std::string_view b);
