#include "platform/device_linux.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ata_passthrough.h"
#include "platform/byteorder.h"

namespace platform {

namespace {

constexpr unsigned kTimeoutMs = 10000;
constexpr std::size_t kRequestMinSize = 32;  // SENDCMDINPARAMS without its data byte
constexpr std::size_t kAnswerHeaderSize = 16;
constexpr std::size_t kDataSize = 512;
constexpr std::uint8_t kStatusError = 0x01;
constexpr int kScsiCheckCondition = 0x02;
constexpr std::uint8_t kSenseKeyRecovered = 0x01;

class LinuxDisk final : public DeviceFile {
 public:
  explicit LinuxDisk(int fd) : fd_(fd) {}
  ~LinuxDisk() override { ::close(fd_); }
  LinuxDisk(const LinuxDisk&) = delete;
  LinuxDisk& operator=(const LinuxDisk&) = delete;

  WinError IoControl(std::uint32_t code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                     std::uint32_t& returned) override {
    if (in.size() < kRequestMinSize) return kErrorInvalidParameter;
    // SENDCMDINPARAMS: the task-file registers at offset 4.
    const std::uint8_t features = in[4];
    const std::uint8_t command = in[10];
    AtaTaskFile tf{.features = features,
                   .count = 1,
                   .lbaLow = 1,
                   .lbaMid = kSmartLbaMid,
                   .lbaHigh = kSmartLbaHigh,
                   .device = 0,
                   .command = kAtaSmart};
    bool wantsData = true;
    if (code == kSmartSendDriveCommand && command == kAtaSmart && features == kSmartEnableFeature) {
      wantsData = false;
    } else if (code == kSmartRcvDriveData && command == kAtaIdentifyDevice) {
      tf = AtaTaskFile{.count = 1, .command = kAtaIdentifyDevice};
    } else if (code == kSmartRcvDriveData && command == kAtaSmart && features == kSmartReadDataFeature) {
      // A sleeping disk is not woken for a temperature: its read fails instead.
      bool standby = false;
      if (const WinError err = CheckStandby(standby); err != kErrorSuccess) return err;
      if (standby) return kErrorNotReady;
    } else {
      // Only the three commands of the program pass; nothing else reaches the disk.
      return kErrorInvalidParameter;
    }
    const std::size_t answerSize = kAnswerHeaderSize + (wantsData ? kDataSize : 0);
    if (out.size() < answerSize) return kErrorInsufficientBuffer;

    std::uint8_t data[kDataSize] = {};
    AtaReturned regs;
    const WinError err =
        Send(tf, wantsData ? AtaProtocol::kPioDataIn : AtaProtocol::kNonData,
             wantsData ? std::span<std::uint8_t>(data) : std::span<std::uint8_t>(), false, regs);
    if (err != kErrorSuccess) return err;

    ByteWriter w(out);
    w.U32(wantsData ? static_cast<std::uint32_t>(kDataSize) : 0);  // cBufferSize
    w.U8(0);                                                       // bDriverError
    w.U8(regs.error);                                              // bIDEError
    w.Skip(10);
    if (wantsData) w.Bytes(data);
    returned = static_cast<std::uint32_t>(answerSize);
    return kErrorSuccess;
  }

 private:
  WinError CheckStandby(bool& standby) {
    AtaReturned regs;
    const WinError err =
        Send(AtaTaskFile{.command = kAtaCheckPowerMode}, AtaProtocol::kNonData, {}, true, regs);
    if (err != kErrorSuccess) return err;
    standby = IsStandbyPowerMode(regs.count);
    return kErrorSuccess;
  }

  WinError Send(const AtaTaskFile& tf, AtaProtocol protocol, std::span<std::uint8_t> data, bool wantRegisters,
                AtaReturned& regs) {
    std::array<std::uint8_t, 16> cdb = MakeAtaPassThrough16(tf, protocol, wantRegisters);
    std::uint8_t sense[64] = {};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.cmd_len = static_cast<unsigned char>(cdb.size());
    io.cmdp = cdb.data();
    io.mx_sb_len = sizeof sense;
    io.sbp = sense;
    io.dxfer_direction = data.empty() ? SG_DXFER_NONE : SG_DXFER_FROM_DEV;
    io.dxfer_len = static_cast<unsigned>(data.size());
    io.dxferp = data.empty() ? nullptr : data.data();
    io.timeout = kTimeoutMs;
    if (::ioctl(fd_, SG_IO, &io) != 0) return WinErrorFromErrno(errno);
    if (io.host_status != 0) return kErrorIoDevice;

    const auto returnedRegs = ParseAtaSense(std::span<const std::uint8_t>(sense, io.sb_len_wr));
    if (io.status == kScsiCheckCondition) {
      // With registers asked for, the answer comes as "recovered error" sense.
      const std::uint8_t key = SenseKey(std::span<const std::uint8_t>(sense, io.sb_len_wr));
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

  static std::uint8_t SenseKey(std::span<const std::uint8_t> sense) {
    if (sense.size() < 3) return 0xFF;
    const std::uint8_t response = sense[0] & 0x7F;
    if (response == 0x72 || response == 0x73) return sense[1] & 0x0F;
    return sense[2] & 0x0F;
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
    for (const auto& entry : std::filesystem::directory_iterator("/sys/block", ec)) {
      names.push_back(entry.path().filename().string());
    }
    const auto disk = DiskNameForDrive(std::move(names), static_cast<unsigned>(drive));
    if (!disk) {
      err = kErrorFileNotFound;
      return nullptr;
    }
    const std::string path = "/dev/" + *disk;
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      err = WinErrorFromErrno(errno);
      return nullptr;
    }
    return std::make_unique<LinuxDisk>(fd);
  }
};

}  // namespace

std::unique_ptr<DeviceBackend> MakeLinuxDiskBackend() {
  return std::make_unique<LinuxDiskBackend>();
}

}  // namespace platform
