// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/disk_command.h"
#include "platform/winerror.h"

// Devices opened by their Windows names ("\\.\PhysicalDrive0", "\\.\SMARTVSD")
// and sent typed disk commands (platform/disk_command.h). One backend serves
// every open of the process: the real Linux disks by default, the emulated
// board's disks when a board is loaded. The backend is chosen once at start.
namespace platform {

inline constexpr std::string_view kPhysicalDrivePrefix = "\\\\.\\PhysicalDrive";
inline constexpr std::string_view kSmartVsdName = "\\\\.\\SMARTVSD";

// One open device. A command of the other command set is refused
// (kErrorInvalidParameter) before it reaches the disk.
class DeviceFile {
 public:
  virtual ~DeviceFile() = default;
  // The command set the disk speaks; ATA when the device does not say.
  virtual DiskBus Bus() const { return DiskBus::kAta; }
  // Sends one ATA command; a data-in command fills its data. kErrorSuccess
  // with the registers the device returned, else why it failed.
  virtual WinError Ata(const AtaCommand& command, AtaReturned& returned);
  // Sends one NVMe admin command. kErrorSuccess with its completion, else why it failed.
  virtual WinError NvmeAdmin(const NvmeAdminCommand& command, NvmeCompletion& completion);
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

// A device handle as the program holds it: open, commands, close. Failures set
// the thread's last error (platform/last_error.h).
class DeviceHandle {
 public:
  DeviceHandle() = default;
  DeviceHandle(DeviceHandle&&) = default;
  DeviceHandle& operator=(DeviceHandle&&) = default;

  bool Open(std::string_view name);
  // The command set of the open device; ATA when none is open.
  DiskBus Bus() const { return file_ ? file_->Bus() : DiskBus::kAta; }
  bool Ata(const AtaCommand& command, AtaReturned& returned);
  bool NvmeAdmin(const NvmeAdminCommand& command, NvmeCompletion& completion);
  void Close() { file_.reset(); }
  bool IsOpen() const { return file_ != nullptr; }

 private:
  std::unique_ptr<DeviceFile> file_;
};

}  // namespace platform
