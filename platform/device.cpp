// SPDX-License-Identifier: Apache-2.0
#include "platform/device.h"

#include "platform/device_linux.h"
#include "platform/last_error.h"

namespace platform {

namespace {

std::unique_ptr<DeviceBackend>& Installed() {
  static std::unique_ptr<DeviceBackend> backend;
  return backend;
}

// The last error for a command that failed; true when it did not.
bool Succeeded(WinError err) {
  if (err == kErrorSuccess) return true;
  SetLastError(err);
  return false;
}

}  // namespace

WinError DeviceFile::Ata(const AtaCommand&, AtaReturned&) {
  return kErrorInvalidParameter;
}

WinError DeviceFile::NvmeAdmin(const NvmeAdminCommand&, NvmeCompletion&) {
  return kErrorInvalidParameter;
}

DeviceBackend& Devices() {
  auto& backend = Installed();
  if (!backend) backend = MakeLinuxDiskBackend();
  return *backend;
}

void SetDeviceBackend(std::unique_ptr<DeviceBackend> backend) {
  Installed() = std::move(backend);
}

int PhysicalDriveNumber(std::string_view name) {
  if (name.size() <= kPhysicalDrivePrefix.size()) return -1;
  for (std::size_t i = 0; i < kPhysicalDrivePrefix.size(); ++i) {
    char a = name[i];
    char b = kPhysicalDrivePrefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return -1;
  }
  const std::string_view digits = name.substr(kPhysicalDrivePrefix.size());
  if (digits.size() > 3) return -1;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n <= 255 ? n : -1;
}

std::string PhysicalDriveName(unsigned drive) {
  return std::string(kPhysicalDrivePrefix) + std::to_string(drive);
}

bool DeviceHandle::Open(std::string_view name) {
  Close();
  WinError err = kErrorFileNotFound;
  file_ = Devices().Open(name, err);
  if (!file_) {
    SetLastError(err == kErrorSuccess ? kErrorFileNotFound : err);
    return false;
  }
  return true;
}

bool DeviceHandle::Ata(const AtaCommand& command, AtaReturned& returned) {
  if (!file_) return Succeeded(kErrorInvalidHandle);
  AtaReturned regs;
  if (!Succeeded(file_->Ata(command, regs))) return false;
  returned = regs;
  return true;
}

bool DeviceHandle::NvmeAdmin(const NvmeAdminCommand& command, NvmeCompletion& completion) {
  if (!file_) return Succeeded(kErrorInvalidHandle);
  NvmeCompletion done;
  if (!Succeeded(file_->NvmeAdmin(command, done))) return false;
  completion = done;
  return true;
}

}  // namespace platform
