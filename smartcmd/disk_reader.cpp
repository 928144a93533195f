// SPDX-License-Identifier: Apache-2.0
#include "smartcmd/disk_reader.h"

#include "smartcmd/nvme_pages.h"

namespace {

template <std::size_t N>
std::span<const std::uint8_t, N> NvmeData(const DiskBuffers& buffers) {
  return std::span<const std::uint8_t, N>(buffers.nvmeAnswer.data() + kNvmeAnswerHeaderSize, N);
}

std::optional<std::int32_t> ReadAtaTemperature(platform::DeviceHandle& device, std::uint8_t drive,
                                               const SmartLengths& lengths, DiskBuffers& buffers) {
  if (!SmartCommand(device, SmartOp::kReadData, drive, lengths, buffers.ata)) return std::nullopt;
  return FindTemperature(buffers.ata.Data());
}

std::optional<std::int32_t> ReadNvmeTemperature(platform::DeviceHandle& device, const DiskKind& kind,
                                                DiskBuffers& buffers) {
  std::uint32_t result = 0;
  if (!NvmeCommand(device, NvmeOp::kGetPowerState, buffers, result)) return std::nullopt;
  if ((kind.sleepingStates >> PowerStateOf(result)) & 1u) return std::nullopt;
  if (!NvmeCommand(device, NvmeOp::kReadHealthLog, buffers, result)) return std::nullopt;
  return ReadCompositeTemperature(NvmeData<kNvmeHealthLogSize>(buffers));
}

}  // namespace

platform::DiskBus QueryDiskBus(platform::DeviceHandle& device) {
  return device.Bus();
}

bool NvmeCommand(platform::DeviceHandle& device, NvmeOp op, DiskBuffers& buffers, std::uint32_t& result) {
  const std::size_t size = NvmeDataSize(op);
  const std::span<std::uint8_t> data(buffers.nvmeAnswer.data() + kNvmeAnswerHeaderSize, size);
  platform::NvmeCompletion done;
  if (!device.NvmeAdmin(MakeNvmeCommand(op, data), done) || done.transferred != size) return false;
  result = done.result;
  for (std::size_t i = 0; i < kNvmeAnswerHeaderSize; ++i) {
    buffers.nvmeAnswer[i] = static_cast<std::uint8_t>(result >> (8 * i));
  }
  return true;
}

DriveScan ScanDrive(platform::DeviceHandle& device, std::uint8_t drive, const SmartLengths& lengths,
                    DiskBuffers& buffers) {
  DriveScan scan;
  scan.kind.bus = QueryDiskBus(device);
  if (scan.kind.bus == platform::DiskBus::kNvme) {
    std::uint32_t result = 0;
    if (!NvmeCommand(device, NvmeOp::kIdentifyController, buffers, result)) return scan;
    const NvmeControllerIdentity identity = ReadControllerIdentity(NvmeData<kNvmeIdentifySize>(buffers));
    scan.identified = true;
    scan.texts = identity.texts;
    scan.kind.sleepingStates = identity.sleepingStates;
    scan.temperature = ReadNvmeTemperature(device, scan.kind, buffers);
    return scan;
  }
  if (!SmartCommand(device, SmartOp::kEnable, drive, lengths, buffers.ata)) return scan;
  if (!SmartCommand(device, SmartOp::kIdentify, drive, lengths, buffers.ata)) return scan;
  scan.identified = true;
  scan.texts = ReadIdentifyStrings(buffers.ata.Data());
  scan.temperature = ReadAtaTemperature(device, drive, lengths, buffers);
  return scan;
}

std::optional<std::int32_t> ReadDriveTemperature(platform::DeviceHandle& device, std::uint8_t drive,
                                                 const DiskKind& kind, const SmartLengths& lengths,
                                                 DiskBuffers& buffers) {
  if (kind.bus == platform::DiskBus::kNvme) return ReadNvmeTemperature(device, kind, buffers);
  return ReadAtaTemperature(device, drive, lengths, buffers);
}
