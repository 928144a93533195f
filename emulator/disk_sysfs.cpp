// SPDX-License-Identifier: Apache-2.0
#include "emulator/disk_sysfs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/sysfs.h"

namespace emulator {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kScsiModelLength = 16;
constexpr std::size_t kScsiRevisionLength = 4;
constexpr std::size_t kAtaFirmwareLength = 8;

// sda … sdz, sdaa …
std::string ScsiDiskName(std::size_t k) {
  std::string letters;
  for (std::size_t n = k + 1; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), char('a' + (n - 1) % 26));
  return "sd" + letters;
}

std::string Padded(const std::string& text, std::size_t length) {
  std::string out = text.substr(0, std::min(text.size(), length));
  out.resize(length, ' ');
  return out;
}

bool WriteFile(const fs::path& path, const std::string& bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) {
    error = "cannot write " + path.string();
    return false;
  }
  fs::permissions(
      path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  return true;
}

bool Link(const fs::path& target, const fs::path& link, std::string& error) {
  std::error_code ec;
  fs::create_directory_symlink(target, link, ec);
  if (ec) error = "cannot link " + link.string() + ": " + ec.message();
  return !ec;
}

std::string Millidegrees(std::int32_t celsius) {
  return std::to_string(static_cast<long>(celsius) * 1000) + "\n";
}

// The revision libata answers INQUIRY with: the last four of the eight
// firmware characters, the first four when those are blank, "n/a " when the
// revision would start blank (an 870 EVO's "SVT02B6Q" shows as "2B6Q").
std::string ScsiRevision(const std::string& firmware) {
  const std::string full = Padded(firmware, kAtaFirmwareLength);
  std::string revision = full.substr(kScsiRevisionLength, kScsiRevisionLength);
  if (revision == std::string(kScsiRevisionLength, ' ')) revision = full.substr(0, kScsiRevisionLength);
  if (revision[0] == ' ' || revision[0] == '\0') revision = "n/a ";
  return revision;
}

// VPD page 80h: peripheral 0, page code 80h, length (big-endian), the serial.
std::string VpdPage80(const std::string& serial) {
  std::string page = {'\0', '\x80', '\0', static_cast<char>(serial.size())};
  return page + serial;
}

struct TreeState {
  std::string path;
  pid_t owner = 0;
  ~TreeState() { Remove(); }
  void Remove() {
    if (!path.empty() && owner == ::getpid()) {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
    path.clear();
  }
};

TreeState& Tree() {
  static TreeState tree;
  return tree;
}

}  // namespace

bool LayOutDiskSysfs(const std::string& rootPath, const std::vector<DiskConfig>& disks, std::string& error) {
  const fs::path root = rootPath;
  std::error_code ec;
  for (const char* dir : {"block", "class/hwmon", "devices/emulated"}) fs::create_directories(root / dir, ec);
  if (ec) {
    error = "cannot make the folders of " + rootPath + ": " + ec.message();
    return false;
  }
  // The next free number after the hwmon devices laid out already.
  std::size_t hwmon = 0;
  const auto nextFree = [&] {
    while (fs::exists(fs::symlink_status(root / "class" / "hwmon" / ("hwmon" + std::to_string(hwmon)), ec)))
      ++hwmon;
    return hwmon++;
  };

  std::vector<const DiskConfig*> ordered;
  for (const DiskConfig& disk : disks) ordered.push_back(&disk);
  std::sort(ordered.begin(), ordered.end(),
            [](const DiskConfig* a, const DiskConfig* b) { return a->drive < b->drive; });
  std::size_t ata = 0;
  std::size_t nvme = 0;
  for (const DiskConfig* disk : ordered) {
    const bool isNvme = disk->bus == platform::DiskBus::kNvme;
    const std::string deviceName = isNvme ? "nvme" + std::to_string(nvme) : "ata" + std::to_string(ata);
    const std::string blockName = isNvme ? deviceName + "n1" : ScsiDiskName(ata);
    (isNvme ? nvme : ata)++;
    const fs::path device = root / "devices" / "emulated" / deviceName;
    fs::create_directories(device, ec);
    fs::create_directories(root / "block" / blockName, ec);
    if (ec ||
        !Link(fs::path("../../devices/emulated") / deviceName, root / "block" / blockName / "device", error))
      return false;
    const bool written =
        isNvme ? WriteFile(device / "model", disk->model + "\n", error) &&
                     WriteFile(device / "serial", disk->serial + "\n", error) &&
                     WriteFile(device / "firmware_rev", disk->firmware + "\n", error)
               : WriteFile(device / "vendor", "ATA     \n", error) &&
                     WriteFile(device / "model", Padded(disk->model, kScsiModelLength) + "\n", error) &&
                     WriteFile(device / "rev", ScsiRevision(disk->firmware) + "\n", error) &&
                     WriteFile(device / "vpd_pg80", VpdPage80(disk->serial), error);
    if (!written) return false;
    if (!disk->kernelTemperature) continue;

    // The nvme driver's hwmon device hangs below the controller; drivetemp's
    // below the SCSI device, in its "hwmon" folder.
    const std::string name = "hwmon" + std::to_string(nextFree());
    const fs::path relative = isNvme ? fs::path(name) : fs::path("hwmon") / name;
    const fs::path dir = device / relative;
    fs::create_directories(dir, ec);
    if (ec || !WriteFile(dir / "name", isNvme ? "nvme\n" : "drivetemp\n", error) ||
        !WriteFile(dir / "temp1_input", Millidegrees(*disk->kernelTemperature), error) ||
        !Link(isNvme ? fs::path("..") : fs::path("../.."), dir / "device", error) ||
        !Link(fs::path("../../devices/emulated") / deviceName / relative, root / "class" / "hwmon" / name,
              error)) {
      return false;
    }
  }
  return true;
}

void InstallDiskSysfs(const std::vector<DiskConfig>& disks) {
  RemoveDiskSysfs();
  // A tree the board laid out already (its hwmon devices) takes the disks as
  // well, unless another program of the same machine laid them out before;
  // the machine's own /sys is never written.
  const std::string current = platform::SysfsRoot();
  std::error_code ec;
  if (!current.empty() && fs::path(current) != "/sys" && fs::is_directory(current, ec)) {
    std::string error;
    if (!fs::exists(fs::path(current) / "block", ec) && !LayOutDiskSysfs(current, disks, error)) {
      std::fprintf(stderr, "%s: the sysfs tree of the board's disks is incomplete: %s\n",
                   program_invocation_short_name, error.c_str());
    }
    return;
  }
  std::string pattern = (fs::temp_directory_path() / "corvane-sysfs-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "%s: no sysfs tree for the board's disks: cannot make a temporary folder\n",
                 program_invocation_short_name);
    return;
  }
  TreeState& tree = Tree();
  tree.path = pattern;
  tree.owner = ::getpid();
  std::string error;
  const bool laidOut = LayOutDiskSysfs(pattern, disks, error);
  // Every user reads sysfs.
  for (const auto& entry : fs::recursive_directory_iterator(pattern, ec)) {
    if (entry.is_directory() && !entry.is_symlink()) {
      fs::permissions(
          entry.path(),
          fs::perms::others_read | fs::perms::others_exec | fs::perms::group_read | fs::perms::group_exec,
          fs::perm_options::add, ec);
    }
  }
  fs::permissions(pattern,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  ec);
  if (!laidOut)
    std::fprintf(stderr, "%s: the sysfs tree of the board's disks is incomplete: %s\n",
                 program_invocation_short_name, error.c_str());
  platform::SetSysfsRoot(pattern);
}

void RemoveDiskSysfs() {
  TreeState& tree = Tree();
  if (tree.path.empty()) return;
  const bool inUse = platform::SysfsRoot() == tree.path;
  tree.Remove();
  if (inUse) platform::ResetSysfsRoot();
}

}  // namespace emulator
