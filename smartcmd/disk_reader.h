// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/device.h"
#include "smartcmd/identify.h"
#include "smartcmd/nvme_admin.h"
#include "smartcmd/smart_command.h"

// Reading one disk, ATA or NVMe, as both programs do: the scan asks the disk
// which command set it speaks, then takes its texts and temperature; a refresh
// renews the temperature with what the scan learnt of the disk.
//  - ATA: SMART ENABLE OPERATIONS, IDENTIFY DEVICE, SMART READ DATA and its
//    attribute 194 (smartcmd/smart_command.h, smartcmd/identify.h).
//  - NVMe: IDENTIFY CONTROLLER once; then, for each reading, the power state
//    first: a drive in a non-operational state is left asleep (reading its log
//    may wake it), else the composite temperature of its SMART / Health log.

// The buffers of one program: ATA's request and answer, NVMe's answer.
struct DiskBuffers {
  SmartBuffers ata;
  std::array<std::uint8_t, kNvmeAnswerMaxSize> nvmeAnswer{};
};

// What a refresh needs to know of a disk found by the scan.
struct DiskKind {
  platform::DiskBus bus = platform::DiskBus::kAta;
  std::uint32_t sleepingStates = 0;  // NVMe: bit k set when power state k is non-operational
};

struct DriveScan {
  DiskKind kind;
  bool identified = false;  // texts holds the disk's texts
  IdentifyStrings texts;
  std::optional<std::int32_t> temperature;
};

// The command set of the disk on the handle; ATA when the device does not say.
platform::DiskBus QueryDiskBus(platform::DeviceHandle& device);

// Sends one NVMe admin command; true when the device reports success and
// transferred its data in full. The result and the data are then in the
// answer, the data after its 4-byte header.
bool NvmeCommand(platform::DeviceHandle& device, NvmeOp op, DiskBuffers& buffers, std::uint32_t& result);

// The scan of one drive: its bus, its texts when it identified itself, its
// temperature when it has one.
DriveScan ScanDrive(platform::DeviceHandle& device, std::uint8_t drive, const SmartLengths& lengths,
                    DiskBuffers& buffers);

// A new temperature of a disk the scan found; empty when it gave none (no
// answer, no attribute, asleep).
std::optional<std::int32_t> ReadDriveTemperature(platform::DeviceHandle& device, std::uint8_t drive,
                                                 const DiskKind& kind, const SmartLengths& lengths,
                                                 DiskBuffers& buffers);
