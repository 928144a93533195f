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
  std::array<std::uint8_t, 1> answer{};
  std::uint32_t returned = 0;
  if (!device.IoControl(platform::kDiskQueryBus, {}, answer, &returned) || returned != 1) {
    return platform::DiskBus::kAta;
  }
  return answer[0] == static_cast<std::uint8_t>(platform::DiskBus::kNvme) ? platform::DiskBus::kNvme
                                                                          : platform::DiskBus::kAta;
}

bool NvmeCommand(platform::DeviceHandle& device, NvmeOp op, DiskBuffers& buffers, std::uint32_t& result) {
  SerializeNvmeRequest(MakeNvmeRequest(op), buffers.nvmeRequest);
  const std::size_t size = NvmeAnswerSize(op);
  std::uint32_t returned = 0;
  if (!device.IoControl(platform::kNvmeAdminCommand, buffers.nvmeRequest,
                        std::span<std::uint8_t>(buffers.nvmeAnswer.data(), size), &returned) ||
      returned != size) {
    return false;
  }
  result = static_cast<std::uint32_t>(buffers.nvmeAnswer[0] | buffers.nvmeAnswer[1] << 8 |
                                      buffers.nvmeAnswer[2] << 16 | buffers.nvmeAnswer[3] << 24);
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
