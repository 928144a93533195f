// SPDX-License-Identifier: Apache-2.0
#include "smart/kernel_disks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "platform/ata_passthrough.h"
#include "platform/sysfs.h"
#include "smartcmd/nvme_pages.h"

namespace {

namespace fs = std::filesystem;

// Sysfs attributes are small; nothing longer is read.
constexpr std::size_t kMaxAttribute = 4096;
constexpr std::int32_t kColdest = -128;
constexpr std::int32_t kHottest = 255;
constexpr unsigned kLastDrive = 255;  // the highest N of "\\.\PhysicalDriveN"

// The file's bytes, at most kMaxAttribute; nothing when it cannot be read.
std::optional<std::string> ReadAttribute(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text(kMaxAttribute, '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(size);
  return text;
}

std::string TextAttribute(const fs::path& path) {
  const auto text = ReadAttribute(path);
  return text ? DeviceText(*text) : std::string();
}

fs::path Canonical(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  return ec ? fs::path() : resolved;
}

// The temperature file of the disk hwmon device whose parent is the disk's
// device (drivetemp: the SCSI device; nvme: the controller, or on older
// kernels the controller's PCI device).
std::string FindTemperatureFile(const fs::path& root, const fs::path& device, platform::DiskBus bus) {
  if (device.empty()) return {};
  const fs::path parent = bus == platform::DiskBus::kNvme ? Canonical(device / "device") : fs::path();
  const std::string driver = bus == platform::DiskBus::kNvme ? "nvme" : "drivetemp";
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root / "class" / "hwmon", ec)) {
    if (TextAttribute(entry.path() / "name") != driver) continue;
    const fs::path owner = Canonical(entry.path() / "device");
    if (owner.empty() || (owner != device && owner != parent)) continue;
    found.push_back(Canonical(entry.path()));
  }
  // One device per disk; were there two, the same one every run.
  std::sort(found.begin(), found.end());
  for (const fs::path& hwmon : found) {
    if (!hwmon.empty() && fs::exists(hwmon / "temp1_input", ec)) return (hwmon / "temp1_input").string();
  }
  return {};
}

}  // namespace

std::string VpdSerial(const std::string& page) {
  // 0 peripheral, 1 page code 80h, 2–3 page length (big-endian), 4… the serial.
  if (page.size() < 4 || static_cast<unsigned char>(page[1]) != 0x80) return {};
  const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(page[2]) << 8 |
                                                      static_cast<unsigned char>(page[3]));
  const std::string serial = DeviceText(std::string_view(page).substr(4, std::min(length, page.size() - 4)));
  const std::size_t start = serial.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : serial.substr(start);
}

std::vector<KernelDisk> FindKernelDisks() {
  if (platform::SysfsRoot().empty()) return {};  // no sysfs at all
  const fs::path root = platform::SysfsRoot();
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root / "block", ec)) {
    names.push_back(entry.path().filename().string());
  }
  std::vector<KernelDisk> disks;
  for (unsigned n = 0; n <= kLastDrive; ++n) {
    const auto name = platform::DiskNameForDrive(names, n);
    if (!name) break;
    KernelDisk disk;
    disk.block = *name;
    disk.bus = platform::NvmeControllerOf(*name) ? platform::DiskBus::kNvme : platform::DiskBus::kAta;
    const fs::path device = root / "block" / *name / "device";
    disk.temperatureFile = FindTemperatureFile(root, Canonical(device), disk.bus);
    disk.texts.model = TextAttribute(device / "model");
    if (disk.bus == platform::DiskBus::kNvme) {
      disk.texts.serial = TextAttribute(device / "serial");
      disk.texts.firmware = TextAttribute(device / "firmware_rev");
    } else {
      const auto page = ReadAttribute(device / "vpd_pg80");
      if (page) disk.texts.serial = VpdSerial(*page);
      disk.texts.firmware = TextAttribute(device / "rev");
    }
    disks.push_back(std::move(disk));
  }
  return disks;
}

std::optional<std::int32_t> ReadKernelTemperature(const std::string& file) {
  if (file.empty()) return std::nullopt;
  const auto text = ReadAttribute(file);
  if (!text) return std::nullopt;
  std::string_view digits = *text;
  while (!digits.empty() && (digits.back() == '\n' || digits.back() == ' ')) digits.remove_suffix(1);
  long millidegrees = 0;
  const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), millidegrees);
  if (digits.empty() || err != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (millidegrees < 1000L * (kColdest - 1) || millidegrees > 1000L * (kHottest + 1)) return std::nullopt;
  const long celsius = millidegrees >= 0 ? (millidegrees + 500) / 1000 : -((-millidegrees + 500) / 1000);
  if (celsius < kColdest || celsius > kHottest) return std::nullopt;
  return static_cast<std::int32_t>(celsius);
}
