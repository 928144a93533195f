#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "emulator/ata_disk.h"
#include "platform/device.h"

// The emulated board's ATA disks as a device backend: "\\.\PhysicalDriveN"
// opens the disk whose drive number is N; on a 9x board "\\.\SMARTVSD" opens
// once the driver file is in the system directory and serves every disk by the
// request's drive number.
namespace emulator {

// Reads the board's "disks" array. False with a message that names the entry
// and the field when the array is malformed.
bool ParseDisks(const nlohmann::json& disks, std::vector<DiskSpec>& out, std::string& error);

std::unique_ptr<platform::DeviceBackend> MakeDiskBackend(std::vector<DiskSpec> disks, bool nineX);

}  // namespace emulator
