// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "emulator/ata_disk.h"
#include "platform/device.h"

// The emulated board's ATA disks as a device backend: "\\.\PhysicalDriveN"
// opens the disk whose drive number is N (for root only: others get access
// denied, as from the real disks); on a 9x board "\\.\SMARTVSD" opens
// once the driver file is in the system directory and serves every disk by the
// request's drive number.
namespace emulator {

class BoardErrors;

// Reads the board's "disks" array found at place (a JSON pointer). False with
// the first problem, its place and what is wrong, in errors.
bool ReadDisks(const nlohmann::json& disks, const std::string& place, BoardErrors& errors,
               std::vector<DiskConfig>& out);
// The same with "/disks" as the place; error is "<place>: <problem>".
bool ParseDisks(const nlohmann::json& disks, std::vector<DiskConfig>& out, std::string& error);

std::unique_ptr<platform::DeviceBackend> MakeDiskBackend(std::vector<DiskConfig> disks, bool nineX);

}  // namespace emulator
