// SPDX-License-Identifier: Apache-2.0
#include "hardware/hwmon_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <tuple>

namespace {

constexpr std::string_view kHwmonPrefix = "hwmon";

// "tempN_input" → N for the prefix "temp" and suffix "_input".
std::optional<unsigned> NumberBetween(std::string_view file, std::string_view prefix,
                                      std::string_view suffix) {
  if (file.size() <= prefix.size() + suffix.size() || !file.starts_with(prefix) || !file.ends_with(suffix))
    return std::nullopt;
  const std::string_view digits = file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
  unsigned n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.front() == '+') return std::nullopt;
  return n;
}

std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string Canonical(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::canonical(path, ec);
  return ec ? std::string() : p.string();
}

// The device a hwmon folder belongs to: its canonical path below the root,
// without the trailing "hwmon/hwmonN" (or "hwmonN") the kernel adds.
std::string DevicePathOf(const std::string& hwmonDir, const std::string& canonicalRoot) {
  std::string path = Canonical(hwmonDir);
  if (path.empty()) return {};
  if (!canonicalRoot.empty() && path.starts_with(canonicalRoot + "/"))
    path.erase(0, canonicalRoot.size() + 1);
  for (int part = 0; part < 2; ++part) {
    const std::size_t slash = path.rfind('/');
    const std::string_view last = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    if (!last.starts_with(kHwmonPrefix)) break;
    path.erase(slash == std::string::npos ? 0 : slash);
  }
  return path;
}

void AddInputs(HwmonDevice& device, const std::vector<std::string>& files) {
  struct Sort {
    std::string_view prefix;
    std::vector<HwmonInput> HwmonDevice::*inputs;
  };
  const Sort sorts[] = {
      {"temp", &HwmonDevice::temps}, {"in", &HwmonDevice::volts}, {"fan", &HwmonDevice::fans}};
  for (const std::string& file : files) {
    for (const Sort& s : sorts) {
      const std::optional<unsigned> n = NumberBetween(file, s.prefix, "_input");
      if (!n) continue;
      HwmonInput input{*n, {}};
      const std::string labelFile = device.dir + "/" + std::string(s.prefix) + std::to_string(*n) + "_label";
      if (std::optional<std::string> label = ReadSysfsText(labelFile)) input.label = PrintableText(*label);
      (device.*s.inputs).push_back(std::move(input));
    }
    if (const std::optional<unsigned> n = NumberBetween(file, "pwm", "")) device.pwms.push_back(*n);
  }
  const auto byNumber = [](const HwmonInput& a, const HwmonInput& b) { return a.number < b.number; };
  std::sort(device.temps.begin(), device.temps.end(), byNumber);
  std::sort(device.volts.begin(), device.volts.end(), byNumber);
  std::sort(device.fans.begin(), device.fans.end(), byNumber);
  std::sort(device.pwms.begin(), device.pwms.end());
}

}  // namespace

std::string HwmonInputFile(HwmonSort sort, unsigned number) {
  const char* prefix = sort == HwmonSort::kTemp ? "temp" : sort == HwmonSort::kVolt ? "in" : "fan";
  return prefix + std::to_string(number) + "_input";
}

std::optional<long long> ParseSysfsNumber(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (const std::size_t nl = text.find('\n'); nl != std::string_view::npos) text = text.substr(0, nl);
  if (text.empty()) return std::nullopt;
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string PrintableText(std::string_view text) {
  std::string out;
  for (const char c : text.substr(0, 64)) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  return out;
}

std::optional<std::string> ReadSysfsText(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buf[256];
  const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
  ::close(fd);
  if (n < 0) return std::nullopt;
  std::string text(buf, static_cast<std::size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

long long WholeCelsius(long long millidegrees) {
  const long long q = millidegrees / 1000;  // toward zero: the ceiling of a negative value
  return millidegrees % 1000 > 0 ? q + 1 : q;
}

std::vector<HwmonDevice> ScanHwmon(const std::string& root) {
  std::vector<HwmonDevice> devices;
  if (root.empty()) return devices;  // a machine without sysfs
  const std::string classDir = root + "/class/hwmon";
  const std::string canonicalRoot = Canonical(root);
  for (const std::string& entry : FolderEntries(classDir)) {
    const std::optional<unsigned> number = NumberBetween(entry, kHwmonPrefix, "");
    if (!number) continue;
    const std::string hwmonDir = classDir + "/" + entry;
    HwmonDevice device;
    device.hwmonNumber = *number;
    device.dir = hwmonDir;
    std::optional<std::string> name = ReadSysfsText(hwmonDir + "/name");
    if (!name) {
      // Drivers of older kernels keep their files in the device's folder.
      device.dir = hwmonDir + "/device";
      name = ReadSysfsText(device.dir + "/name");
    }
    if (!name || name->empty()) continue;
    device.name = PrintableText(*name);
    device.devicePath = DevicePathOf(hwmonDir, canonicalRoot);
    AddInputs(device, FolderEntries(device.dir));
    devices.push_back(std::move(device));
  }
  std::sort(devices.begin(), devices.end(), [](const HwmonDevice& a, const HwmonDevice& b) {
    return std::tie(a.devicePath, a.name, a.hwmonNumber) < std::tie(b.devicePath, b.name, b.hwmonNumber);
  });
  return devices;
}
