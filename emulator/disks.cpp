#include "emulator/disks.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/paths.h"

namespace emulator {

namespace {

using Json = nlohmann::json;

std::string Where(std::size_t index, const char* field) {
  return "disks[" + std::to_string(index) + "]." + field;
}

bool ReadText(const Json& disk, std::size_t index, const char* field, std::size_t max, std::string& out,
              std::string& error) {
  if (!disk.contains(field)) return true;
  const Json& v = disk[field];
  if (!v.is_string()) {
    error = Where(index, field) + ": expected a string";
    return false;
  }
  out = v.get<std::string>();
  if (out.size() > max) {
    error = Where(index, field) + ": longer than " + std::to_string(max) + " characters";
    return false;
  }
  return true;
}

bool ReadInt(const Json& disk, std::size_t index, const char* field, long min, long max, long& out,
             std::string& error) {
  const Json& v = disk[field];
  if (!v.is_number_integer() || v.get<long>() < min || v.get<long>() > max) {
    error = Where(index, field) + ": expected a whole number from " + std::to_string(min) + " to " +
            std::to_string(max);
    return false;
  }
  out = v.get<long>();
  return true;
}

bool ReadBool(const Json& disk, std::size_t index, const char* field, bool& out, std::string& error) {
  if (!disk.contains(field)) return true;
  if (!disk[field].is_boolean()) {
    error = Where(index, field) + ": expected true or false";
    return false;
  }
  out = disk[field].get<bool>();
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 512 bytes as 1024 hex digits; blanks and line breaks between them are allowed.
bool ReadPage(const Json& disk, std::size_t index, const char* field,
              std::optional<std::array<std::uint8_t, 512>>& out, std::string& error) {
  if (!disk.contains(field)) return true;
  if (!disk[field].is_string()) {
    error = Where(index, field) + ": expected 512 bytes in hexadecimal";
    return false;
  }
  std::array<std::uint8_t, 512> page{};
  std::size_t digits = 0;
  for (char c : disk[field].get<std::string>()) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    const int v = HexValue(c);
    if (v < 0 || digits >= 1024) {
      error = Where(index, field) + ": expected 512 bytes in hexadecimal";
      return false;
    }
    page[digits / 2] = static_cast<std::uint8_t>(page[digits / 2] << 4 | v);
    ++digits;
  }
  if (digits != 1024) {
    error = Where(index, field) + ": expected 512 bytes in hexadecimal, found " + std::to_string(digits) +
            " digits";
    return false;
  }
  out = page;
  return true;
}

class DiskFile final : public platform::DeviceFile {
 public:
  explicit DiskFile(std::shared_ptr<AtaDisk> disk) : disk_(std::move(disk)) {}
  platform::WinError IoControl(std::uint32_t code, std::span<const std::uint8_t> in,
                               std::span<std::uint8_t> out, std::uint32_t& returned) override {
    return disk_->IoControl(code, in, out, returned);
  }

 private:
  std::shared_ptr<AtaDisk> disk_;
};

// The 9x SMART driver: one device for all disks, chosen by bDriveNumber (byte 12).
class SmartVsdFile final : public platform::DeviceFile {
 public:
  explicit SmartVsdFile(std::map<int, std::shared_ptr<AtaDisk>> disks) : disks_(std::move(disks)) {}
  platform::WinError IoControl(std::uint32_t code, std::span<const std::uint8_t> in,
                               std::span<std::uint8_t> out, std::uint32_t& returned) override {
    if (in.size() < 13) return platform::kErrorInvalidParameter;
    const auto it = disks_.find(in[12]);
    if (it == disks_.end() || !it->second->Present()) return platform::kErrorNotReady;
    return it->second->IoControl(code, in, out, returned);
  }

 private:
  std::map<int, std::shared_ptr<AtaDisk>> disks_;
};

class DiskBackend final : public platform::DeviceBackend {
 public:
  DiskBackend(std::vector<DiskSpec> specs, bool nineX) : nineX_(nineX) {
    for (DiskSpec& spec : specs) {
      const int drive = spec.drive;
      disks_[drive] = std::make_shared<AtaDisk>(std::move(spec));
    }
  }

  std::unique_ptr<platform::DeviceFile> Open(std::string_view name, platform::WinError& err) override {
    if (name == platform::kSmartVsdName) {
      const std::string driver = platform::SystemDirectory() + "/iosubsys/smartvsd.vxd";
      if (!nineX_ || !std::filesystem::exists(driver)) {
        err = platform::kErrorFileNotFound;
        return nullptr;
      }
      return std::make_unique<SmartVsdFile>(disks_);
    }
    const int drive = platform::PhysicalDriveNumber(name);
    const auto it = disks_.find(drive);
    if (nineX_ || it == disks_.end() || !it->second->Present()) {
      err = platform::kErrorFileNotFound;
      return nullptr;
    }
    return std::make_unique<DiskFile>(it->second);
  }

 private:
  bool nineX_;
  std::map<int, std::shared_ptr<AtaDisk>> disks_;
};

}  // namespace

bool ParseDisks(const Json& disks, std::vector<DiskSpec>& out, std::string& error) {
  out.clear();
  if (!disks.is_array()) {
    error = "disks: expected an array";
    return false;
  }
  for (std::size_t i = 0; i < disks.size(); ++i) {
    const Json& disk = disks[i];
    if (!disk.is_object()) {
      error = "disks[" + std::to_string(i) + "]: expected an object";
      return false;
    }
    static constexpr std::string_view kKnown[] = {
        "drive",       "model",    "serial",   "firmware", "temperature", "smart", "temperatureAttribute",
        "vanishAfter", "identify", "smartData"};
    for (const auto& [key, unused] : disk.items()) {
      if (std::find(std::begin(kKnown), std::end(kKnown), key) == std::end(kKnown)) {
        error = "disks[" + std::to_string(i) + "]." + key + ": unknown field";
        return false;
      }
    }
    DiskSpec spec;
    long value = 0;
    if (!disk.contains("drive")) {
      error = Where(i, "drive") + ": missing";
      return false;
    }
    if (!ReadInt(disk, i, "drive", 0, 255, value, error)) return false;
    spec.drive = static_cast<std::uint8_t>(value);
    for (const DiskSpec& other : out) {
      if (other.drive == spec.drive) {
        error = Where(i, "drive") + ": drive " + std::to_string(value) + " appears twice";
        return false;
      }
    }
    spec.serial = "EMU" + std::to_string(1000 + spec.drive);
    if (disk.contains("temperature")) {
      // One reading, or a list that successive readings take in turn.
      const Json one = disk["temperature"];
      const Json list = one.is_array() ? one : Json::array({one});
      if (list.empty()) {
        error = Where(i, "temperature") + ": empty list";
        return false;
      }
      spec.temperatures.clear();
      for (const Json& t : list) {
        if (!ReadInt(Json{{"temperature", t}}, i, "temperature", -128, 127, value, error)) return false;
        spec.temperatures.push_back(static_cast<std::int8_t>(value));
      }
    }
    if (disk.contains("vanishAfter")) {
      if (!ReadInt(disk, i, "vanishAfter", 0, 1000000, value, error)) return false;
      spec.vanishAfter = static_cast<std::uint32_t>(value);
    }
    if (!ReadText(disk, i, "model", 40, spec.model, error) ||
        !ReadText(disk, i, "serial", 20, spec.serial, error) ||
        !ReadText(disk, i, "firmware", 8, spec.firmware, error) ||
        !ReadBool(disk, i, "smart", spec.smart, error) ||
        !ReadBool(disk, i, "temperatureAttribute", spec.temperatureAttribute, error) ||
        !ReadPage(disk, i, "identify", spec.identify, error) ||
        !ReadPage(disk, i, "smartData", spec.smartData, error)) {
      return false;
    }
    out.push_back(std::move(spec));
  }
  return true;
}

std::unique_ptr<platform::DeviceBackend> MakeDiskBackend(std::vector<DiskSpec> disks, bool nineX) {
  return std::make_unique<DiskBackend>(std::move(disks), nineX);
}

}  // namespace emulator
