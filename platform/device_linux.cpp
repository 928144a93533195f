// SPDX-License-Identifier: Apache-2.0
#include "platform/device_linux.h"

#include <fcntl.h>
#include <linux/nvme_ioctl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ata_passthrough.h"
#include "platform/nvme_passthrough.h"
#include "platform/sysfs.h"

namespace platform {

namespace {

constexpr unsigned kTimeoutMs = 10000;
constexpr std::uint8_t kStatusError = 0x01;
constexpr int kScsiCheckCondition = 0x02;
constexpr std::uint8_t kSenseKeyRecovered = 0x01;
constexpr std::uint8_t kCdbCheckCondition = 0x20;  // byte 2 of the command block

std::uint8_t SenseKey(std::span<const std::uint8_t> sense) {
  if (sense.size() < 3) return 0xFF;
  const std::uint8_t response = sense[0] & 0x7F;
  if (response == 0x72 || response == 0x73) return sense[1] & 0x0F;
  return sense[2] & 0x0F;
}

// A disk block device spoken to with SG_IO.
class LinuxDisk final : public DeviceFile, private AtaTransport {
 public:
  explicit LinuxDisk(int fd) : fd_(fd) {}
  ~LinuxDisk() override { ::close(fd_); }
  LinuxDisk(const LinuxDisk&) = delete;
  LinuxDisk& operator=(const LinuxDisk&) = delete;

  WinError Ata(const AtaCommand& command, AtaReturned& returned) override {
    return ServeAtaCommand(*this, command, returned);
  }

 private:
  WinError Send(const std::array<std::uint8_t, 16>& cdb, std::span<std::uint8_t> data,
                AtaReturned& regs) override {
    std::array<std::uint8_t, 16> block = cdb;
    const bool wantRegisters = (cdb[2] & kCdbCheckCondition) != 0;
    std::uint8_t sense[64] = {};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.cmd_len = static_cast<unsigned char>(block.size());
    io.cmdp = block.data();
    io.mx_sb_len = sizeof sense;
    io.sbp = sense;
    io.dxfer_direction = data.empty() ? SG_DXFER_NONE : SG_DXFER_FROM_DEV;
    io.dxfer_len = static_cast<unsigned>(data.size());
    io.dxferp = data.empty() ? nullptr : data.data();
    io.timeout = kTimeoutMs;
    if (::ioctl(fd_, SG_IO, &io) != 0) return WinErrorFromErrno(errno);
    if (io.host_status != 0) return kErrorIoDevice;

    const std::span<const std::uint8_t> senseData(sense, io.sb_len_wr);
    const auto returnedRegs = ParseAtaSense(senseData);
    if (io.status == kScsiCheckCondition) {
      // Registers asked for come back as "recovered error" sense.
      const std::uint8_t key = SenseKey(senseData);
      if (!returnedRegs || (key != kSenseKeyRecovered && key != 0)) return kErrorIoDevice;
    } else if (io.status != 0) {
      return kErrorIoDevice;
    }
    if (returnedRegs) {
      if (returnedRegs->status & kStatusError) return kErrorIoDevice;
      regs = *returnedRegs;
    } else if (wantRegisters) {
      return kErrorIoDevice;
    }
    return kErrorSuccess;
  }

  int fd_;
};

// An NVMe controller's character device, spoken to with NVME_IOCTL_ADMIN_CMD.
class LinuxNvme final : public DeviceFile, private NvmeTransport {
 public:
  explicit LinuxNvme(int fd) : fd_(fd) {}
  ~LinuxNvme() override { ::close(fd_); }
  LinuxNvme(const LinuxNvme&) = delete;
  LinuxNvme& operator=(const LinuxNvme&) = delete;

  DiskBus Bus() const override { return DiskBus::kNvme; }
  WinError NvmeAdmin(const NvmeAdminCommand& command, NvmeCompletion& completion) override {
    return ServeNvmeCommand(*this, command, completion);
  }

 private:
  WinError Send(const NvmeAdminCommand& command, std::uint32_t& result) override {
    nvme_admin_cmd cmd{};
    cmd.opcode = command.opcode;
    cmd.nsid = command.nsid;
    cmd.cdw10 = command.cdw10;
    cmd.cdw11 = command.cdw11;
    cmd.addr = reinterpret_cast<std::uintptr_t>(command.data.data());
    cmd.data_len = static_cast<std::uint32_t>(command.data.size());
    cmd.timeout_ms = kTimeoutMs;
    const int status = ::ioctl(fd_, NVME_IOCTL_ADMIN_CMD, &cmd);
    if (status < 0) return WinErrorFromErrno(errno);
    if (status != 0) return kErrorIoDevice;  // the drive's status code
    result = cmd.result;
    return kErrorSuccess;
  }

  int fd_;
};

class LinuxDiskBackend final : public DeviceBackend {
 public:
  std::unique_ptr<DeviceFile> Open(std::string_view name, WinError& err) override {
    const int drive = PhysicalDriveNumber(name);
    if (drive < 0) {
      err = kErrorFileNotFound;
      return nullptr;
    }
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(SysfsRoot() + "/block", ec)) {
      names.push_back(entry.path().filename().string());
    }
    const auto disk = DiskNameForDrive(std::move(names), static_cast<unsigned>(drive));
    if (!disk) {
      err = kErrorFileNotFound;
      return nullptr;
    }
    // An NVMe namespace is reached through its controller's character device.
    const auto controller = NvmeControllerOf(*disk);
    const std::string path = "/dev/" + (controller ? *controller : *disk);
    const int fd = ::open(path.c_str(), (controller ? O_RDONLY : O_RDWR | O_NONBLOCK) | O_CLOEXEC);
    if (fd < 0) {
      err = WinErrorFromErrno(errno);
      return nullptr;
    }
    if (controller) return std::make_unique<LinuxNvme>(fd);
    return std::make_unique<LinuxDisk>(fd);
  }
};

}  // namespace

std::unique_ptr<DeviceBackend> MakeLinuxDiskBackend() {
  return std::make_unique<LinuxDiskBackend>();
}

}  // namespace platform
