// SPDX-License-Identifier: Apache-2.0
#include "emulator/sysfs_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

namespace emulator {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kMaxInput = 99;

struct SortOfInputs {
  const char* key;     // "temps"
  const char* prefix;  // "temp"
  double scale;        // board unit → driver unit
};
constexpr SortOfInputs kSorts[] = {{"temps", "temp", 1000.0}, {"volts", "in", 1000.0}, {"fans", "fan", 1.0}};

// A device folder below devices/: plain names joined by "/", never leaving it.
bool SafeDevicePath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

bool ReadInput(const nlohmann::json& item, const std::string& place, const SortOfInputs& sort,
               BoardErrors& errors, HwmonDeviceConfig& device) {
  ObjectReader config(item, place, errors);
  std::uint32_t input = 0;
  std::string label;
  const bool hasLabel = config.Take("label") != nullptr;
  if (!config.ok() || !config.Number("input", 0, kMaxInput, input, true) || !config.String("label", label))
    return false;
  const std::string base = sort.prefix + std::to_string(input);
  if (hasLabel) device.files.push_back({base + "_label", label + "\n"});
  HwmonFileConfig file{base + "_input", {}};
  int given = 0;
  if (const nlohmann::json* v = config.Take("value")) {
    ++given;
    if (!v->is_number()) {
      errors.Fail(config.PlaceOf("value"), "expected a number, found " + v->dump());
      return false;
    }
    file.text = std::to_string(std::llround(v->get<double>() * sort.scale)) + "\n";
  }
  if (const nlohmann::json* t = config.Take("text")) {
    ++given;
    if (!t->is_string()) {
      errors.Fail(config.PlaceOf("text"), "expected a string, found " + t->dump());
      return false;
    }
    file.text = t->get<std::string>();
  }
  if (const nlohmann::json* e = config.Take("error")) {
    ++given;
    if (!e->is_string() || (*e != "EIO" && *e != "ENODATA")) {
      errors.Fail(config.PlaceOf("error"), "expected \"EIO\" or \"ENODATA\", found " + e->dump());
      return false;
    }
    file.how = HwmonFileConfig::How::kReadError;
  }
  bool unreadable = false;
  if (!config.Bool("unreadable", unreadable)) return false;
  if (unreadable) {
    ++given;
    file.how = HwmonFileConfig::How::kUnreadable;
  }
  if (given != 1) {
    errors.Fail(place, "give one of \"value\", \"text\", \"error\" or \"unreadable\"");
    return false;
  }
  device.files.push_back(std::move(file));
  return config.Finish();
}

bool ReadPwm(const nlohmann::json& item, const std::string& place, BoardErrors& errors,
             HwmonDeviceConfig& device) {
  ObjectReader config(item, place, errors);
  std::uint32_t output = 0, value = 255, enable = 0;
  if (!config.ok() || !config.Number("output", 1, kMaxInput, output, true) ||
      !config.Number("value", 0, 255, value)) {
    return false;
  }
  const bool hasEnable = config.Take("enable") != nullptr;
  if (hasEnable && !config.Number("enable", 0, 99, enable)) return false;
  const std::string base = "pwm" + std::to_string(output);
  device.files.push_back({base, std::to_string(value) + "\n"});
  if (hasEnable) device.files.push_back({base + "_enable", std::to_string(enable) + "\n"});
  return config.Finish();
}

bool ReadDevice(const nlohmann::json& item, const std::string& place, unsigned position, BoardErrors& errors,
                HwmonDeviceConfig& device) {
  ObjectReader config(item, place, errors);
  device.hwmon = position;
  if (!config.ok() || !config.String("name", device.name, true) ||
      !config.String("device", device.device, true) || !config.Number("hwmon", 0, 9999, device.hwmon) ||
      !config.Bool("owns_ports", device.ownsPorts)) {
    return false;
  }
  if (device.name.empty() || device.name.find_first_of("/\n") != std::string::npos) {
    errors.Fail(config.PlaceOf("name"), "expected a driver name without \"/\"");
    return false;
  }
  if (!SafeDevicePath(device.device)) {
    errors.Fail(config.PlaceOf("device"),
                "expected a folder below devices/, such as \"platform/nct6775.656\"");
    return false;
  }
  for (const SortOfInputs& sort : kSorts) {
    const nlohmann::json* list = config.Take(sort.key);
    if (list == nullptr) continue;
    const std::string listPlace = config.PlaceOf(sort.key);
    if (!list->is_array()) {
      errors.Fail(listPlace, "expected an array of inputs");
      return false;
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (!ReadInput((*list)[i], listPlace + "/" + std::to_string(i), sort, errors, device)) return false;
    }
  }
  if (const nlohmann::json* pwms = config.Take("pwms")) {
    if (!pwms->is_array()) {
      errors.Fail(config.PlaceOf("pwms"), "expected an array of outputs");
      return false;
    }
    for (std::size_t i = 0; i < pwms->size(); ++i) {
      if (!ReadPwm((*pwms)[i], config.PlaceOf("pwms") + "/" + std::to_string(i), errors, device))
        return false;
    }
  }
  std::set<std::string> names;
  for (const HwmonFileConfig& f : device.files) {
    if (!names.insert(f.file).second) {
      errors.Fail(place, "a second " + f.file);
      return false;
    }
  }
  return config.Finish();
}

bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

bool ReadHwmonDevices(const nlohmann::json& list, const std::string& place, BoardErrors& errors,
                      std::vector<HwmonDeviceConfig>& out) {
  if (!list.is_array()) {
    errors.Fail(place, "expected an array of hwmon devices");
    return false;
  }
  std::set<unsigned> numbers;
  std::set<std::string> folders;
  for (std::size_t i = 0; i < list.size(); ++i) {
    HwmonDeviceConfig device;
    const std::string at = place + "/" + std::to_string(i);
    if (!ReadDevice(list[i], at, static_cast<unsigned>(i), errors, device)) return false;
    if (!numbers.insert(device.hwmon).second) {
      errors.Fail(at + "/hwmon", "a second hwmon" + std::to_string(device.hwmon));
      return false;
    }
    if (!folders.insert(device.device).second) {
      errors.Fail(at + "/device", "a second device " + device.device);
      return false;
    }
    out.push_back(std::move(device));
  }
  return true;
}

bool LayOutSysfs(const std::vector<HwmonDeviceConfig>& devices, const std::string& root, std::string& error) {
  std::error_code ec;
  const fs::path classDir = fs::path(root) / "class" / "hwmon";
  fs::create_directories(classDir, ec);
  if (ec) {
    error = classDir.string() + ": " + ec.message();
    return false;
  }
  for (const HwmonDeviceConfig& d : devices) {
    const std::string hwmon = "hwmon" + std::to_string(d.hwmon);
    const fs::path dir = fs::path(root) / "devices" / d.device / "hwmon" / hwmon;
    fs::create_directories(dir, ec);
    if (ec) {
      error = dir.string() + ": " + ec.message();
      return false;
    }
    // The class entry links to the device's folder, as the kernel's does.
    fs::create_directory_symlink(fs::relative(dir, classDir), classDir / hwmon, ec);
    fs::create_directory_symlink("../..", dir / "device", ec);
    bool ok = WriteText(dir / "name", d.name + "\n");
    for (const HwmonFileConfig& f : d.files) {
      const fs::path path = dir / f.file;
      switch (f.how) {
        case HwmonFileConfig::How::kText:
          ok = WriteText(path, f.text) && ok;
          break;
        case HwmonFileConfig::How::kReadError:
          // A folder opens for reading, but every read of it fails.
          fs::create_directory(path, ec);
          ok = !ec && ok;
          break;
        case HwmonFileConfig::How::kUnreadable:
          ok = WriteText(path, "") && ::chmod(path.c_str(), 0) == 0 && ok;
          break;
      }
    }
    if (!ok) {
      error = dir.string() + ": cannot write the device's files";
      return false;
    }
  }
  return true;
}

}  // namespace emulator
