// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "emulator/ata_disk.h"
#include "emulator/board_json.h"

// What a program that reads only disks takes from a board file: its OS family
// and its ATA disks. The SMART service uses this alone, so it carries nothing
// of the board's chips; the monitor's full board (emulator/board.h) installs
// its disks through the same call.
namespace emulator {

// The text of a board file (at most 16 MiB); false with "<path>: <problem>".
bool ReadBoardFileText(const std::string& path, std::string& text, std::string& error);
// The JSON of a board file's text; nothing and "<name>: line L, column C: …" when it is malformed.
std::optional<nlohmann::json> ParseBoardJson(std::string_view text, const std::string& name,
                                             std::string& error);

// The "os" member of a board's top object: "nt" (the default) or "9x".
bool ReadOsFamily(ObjectReader& top, bool& nineX);

// The disks as the device backend and the OS family as the platform's.
void InstallDiskBackends(std::vector<DiskConfig> disks, bool nineX);

// Reads CORVANE_BOARD once and installs its disks and OS family; the other
// sections of the file are left to the programs that read them. Unset: the
// machine's own disks. A file that cannot be used is reported on stderr with
// the file, the place and the problem, then the machine's own disks serve.
// True when the board's disks were installed.
bool InstallDiskBackendsFromEnvironment();

}  // namespace emulator
