// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "hardware/hwmon_tree.h"

// The kernel route: the hwmon devices of sysfs (platform::SysfsRoot()) as
// ChipList entries of Bus 3, read without root rights. Each offered input's
// file is opened once at detection; a reading is one pread of it.

// How many inputs an entry offers at most, by sort (the arrays of ChipEntry).
// A device with more offers, in this order of preference: inputs the driver's
// row binds, inputs whose first reading was plausible, labelled inputs, lower
// numbers; the chosen ones keep the order of their numbers.
//
// Appends the devices in their stable order after the chips already listed,
// skipping disk sensors (drivetemp, nvme) and chips the direct route listed,
// while ChipList has room. Binds, in the order of the drivers' ranks, each
// slot and fan-control output that is still unbound. True when one was added.
bool KernelSearch();

// Refreshes the readings of kernel entry `index`; false when none of its files
// could be read. An input whose read fails or whose value the driver marks as
// an error (a negative fan speed) reads 0 and counts as missing.
bool KernelReadout(std::size_t index);
// True when sensor `sensor` (from 1) of a kernel entry gave no value in its
// last readout.
bool KernelReadingMissing(std::size_t index, HwmonSort sort, std::size_t sensor);

// Fan control on output `output` (0..) of a kernel entry: the first write
// remembers the output's pwmN_enable mode and sets manual mode (1), then
// writes `value` to pwmN. False when nothing was written: no such output, a
// path that leaves the sysfs root, or no right to write (said once on stderr).
bool KernelSetPwm(std::size_t index, std::uint8_t output, std::uint8_t value);
std::optional<std::uint8_t> KernelReadPwm(std::size_t index, std::uint8_t output);
// Full speed on a written output, then its remembered mode back (the kernel's
// automatic mode where it was); a mode that was manual stays, at full speed.
void KernelRestorePwm(std::size_t index, std::uint8_t output);

// The device's folder in sysfs ("" for an entry of another bus).
std::string KernelDevicePath(std::size_t index);
// The driver's label of an offered input ("" when it has none).
std::string KernelInputLabel(std::size_t index, HwmonSort sort, std::size_t sensor);

// Says on stderr where each listed chip came from.
void TellChipRoutes();

// Closes every file and forgets the kernel entries (detection starts anew).
void ResetKernelChips();

// System calls made on the sysfs files since start (reads, writes, opens), for
// the benchmark.
std::uint64_t KernelFileCalls();
