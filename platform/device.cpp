#include "platform/device.h"

#include "platform/device_linux.h"
#include "platform/last_error.h"

namespace platform {

namespace {

std::unique_ptr<DeviceBackend>& Installed() {
  static std::unique_ptr<DeviceBackend> backend;
  return backend;
}

}  // namespace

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

bool DeviceHandle::IoControl(std::uint32_t code, std::span<const std::uint8_t> in,
                             std::span<std::uint8_t> out, std::uint32_t* returned) {
  if (!file_) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  std::uint32_t count = 0;
  const WinError err = file_->IoControl(code, in, out, count);
  if (returned != nullptr) *returned = err == kErrorSuccess ? count : 0;
  if (err != kErrorSuccess) {
    SetLastError(err);
    return false;
  }
  return true;
}

}  // namespace platform
