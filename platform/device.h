#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/winerror.h"

// Devices opened by their Windows names ("\\.\PhysicalDrive0", "\\.\SMARTVSD")
// and spoken to with device I/O control requests. One backend serves every open
// of the process: the real Linux disks by default, the emulated board's disks
// when a board is loaded. The backend is chosen once at start.
namespace platform {

// Request codes of the disk driver's SMART interface (the public Windows values).
inline constexpr std::uint32_t kSmartGetVersion = 0x00074080;
inline constexpr std::uint32_t kSmartSendDriveCommand = 0x0007C084;
inline constexpr std::uint32_t kSmartRcvDriveData = 0x0007C088;

// Requests of this system's own, beside the Windows interface: vendor function
// codes 0x800 and 0x801 of the disk device type (buffered, read and write
// access), which Windows leaves to others.
//  - kDiskQueryBus: no input; the answer is one byte, a DiskBus. A device that
//    does not answer it speaks ATA.
//  - kNvmeAdminCommand: one NVMe admin command (smartcmd/nvme_admin.h).
inline constexpr std::uint32_t kDiskQueryBus = 0x0007E000;
inline constexpr std::uint32_t kNvmeAdminCommand = 0x0007E004;

// The command set a disk speaks.
enum class DiskBus : std::uint8_t {
  kAta = 0,   // SMART through the three ATA commands
  kNvme = 1,  // IDENTIFY CONTROLLER and the SMART / Health log through admin commands
};

inline constexpr std::string_view kPhysicalDrivePrefix = "\\\\.\\PhysicalDrive";
inline constexpr std::string_view kSmartVsdName = "\\\\.\\SMARTVSD";

// One open device.
class DeviceFile {
 public:
  virtual ~DeviceFile() = default;
  // Sends one request; on success returns kErrorSuccess and the number of answer
  // bytes in returned. A backend never writes past out.
  virtual WinError IoControl(std::uint32_t code, std::span<const std::uint8_t> in,
                             std::span<std::uint8_t> out, std::uint32_t& returned) = 0;
};

class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;
  // Opens an existing device by its Windows name; nullptr and err when it cannot.
  virtual std::unique_ptr<DeviceFile> Open(std::string_view name, WinError& err) = 0;
};

// The backend in force (the real disks unless another was set).
DeviceBackend& Devices();
// Replaces the backend; nullptr brings back the real one.
void SetDeviceBackend(std::unique_ptr<DeviceBackend> backend);

// The drive number N of "\\.\PhysicalDriveN" (decimal, 0 … 255), or -1 for any other name.
int PhysicalDriveNumber(std::string_view name);
// "\\.\PhysicalDriveN" for a drive number.
std::string PhysicalDriveName(unsigned drive);

// A device handle as the program holds it: open, requests, close. Failures set
// the thread's last error (platform/last_error.h).
class DeviceHandle {
 public:
  DeviceHandle() = default;
  DeviceHandle(DeviceHandle&&) = default;
  DeviceHandle& operator=(DeviceHandle&&) = default;

  bool Open(std::string_view name);
  bool IoControl(std::uint32_t code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                 std::uint32_t* returned = nullptr);
  void Close() { file_.reset(); }
  bool IsOpen() const { return file_ != nullptr; }

 private:
  std::unique_ptr<DeviceFile> file_;
};

}  // namespace platform
