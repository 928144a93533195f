// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// What corvane-report prints for one cycle, from ChipList and Param as they
// stand. Texts are UTF-8.

// One line per listed chip (index, name, bus, address) and per disk (model,
// serial, firmware, drive), then one line per bound and shown temperature,
// disk, fan and voltage, in the window's row order, with its value text; a row
// out of its alarm band is marked. Without a chip the first line says so plainly.
std::string ReportText();

// {"chips": [...], "disks": {"count": n, "positions": [{"temp", "model", "serial",
// "firmware", "drive"} per disk]}, "slots": [27 slots], "fan_duty": [6 duties]}.
nlohmann::json ReportJson();

// The message for a machine where no chip was found.
inline constexpr const char* kNoChipMessage = "No hardware monitoring chip found.";
