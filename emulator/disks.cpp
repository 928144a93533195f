// SPDX-License-Identifier: Apache-2.0
#include "emulator/disks.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "emulator/board_json.h"
#include "emulator/nvme_disk.h"
#include "platform/paths.h"

namespace emulator {

namespace {

using Json = nlohmann::json;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// size bytes as hexadecimal digits; blanks and line breaks between them are allowed.
bool ReadHexBytes(ObjectReader& disk, std::string_view key, std::size_t size,
                  std::optional<std::vector<std::uint8_t>>& out) {
  const Json* v = disk.Take(key);
  if (v == nullptr) return true;
  const std::string problem = "expected " + std::to_string(size) + " bytes in hexadecimal";
  if (!v->is_string()) {
    disk.errors().Fail(disk.PlaceOf(key), problem);
    return false;
  }
  std::vector<std::uint8_t> page(size);
  std::size_t digits = 0;
  for (char c : v->get_ref<const std::string&>()) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    const int d = HexValue(c);
    if (d < 0 || digits >= 2 * size) {
      disk.errors().Fail(disk.PlaceOf(key), problem);
      return false;
    }
    page[digits / 2] = static_cast<std::uint8_t>(page[digits / 2] << 4 | d);
    ++digits;
  }
  if (digits != 2 * size) {
    disk.errors().Fail(disk.PlaceOf(key), problem + ", found " + std::to_string(digits) + " digits");
    return false;
  }
  out = std::move(page);
  return true;
}

// A 512-byte page.
bool ReadPage(ObjectReader& disk, std::string_view key, std::optional<std::array<std::uint8_t, 512>>& out) {
  std::optional<std::vector<std::uint8_t>> bytes;
  if (!ReadHexBytes(disk, key, 512, bytes)) return false;
  if (bytes) {
    out.emplace();
    std::copy(bytes->begin(), bytes->end(), out->begin());
  }
  return true;
}

// "ata" (the default) or "nvme".
bool ReadBus(ObjectReader& disk, platform::DiskBus& out) {
  std::string bus = "ata";
  if (!disk.String("bus", bus)) return false;
  if (bus != "ata" && bus != "nvme") {
    disk.errors().Fail(disk.PlaceOf("bus"), "unknown value \"" + bus + "\" (\"ata\" or \"nvme\")");
    return false;
  }
  out = bus == "nvme" ? platform::DiskBus::kNvme : platform::DiskBus::kAta;
  return true;
}

// One NVMe power state (0 … 31), or a list that successive queries take in turn.
bool ReadPowerStates(ObjectReader& disk, std::vector<std::uint8_t>& out) {
  const Json* v = disk.Take("powerState");
  if (v == nullptr) return true;
  const std::string place = disk.PlaceOf("powerState");
  const Json list = v->is_array() ? *v : Json::array({*v});
  if (list.empty()) {
    disk.errors().Fail(place, "expected at least one power state");
    return false;
  }
  std::vector<std::uint8_t> states;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_number_unsigned() || list[i].get<std::uint64_t>() > 31) {
      disk.errors().Fail(v->is_array() ? place + "/" + std::to_string(i) : place,
                         "expected a power state from 0 to 31, found " + list[i].dump());
      return false;
    }
    states.push_back(list[i].get<std::uint8_t>());
  }
  out = std::move(states);
  return true;
}

// The kernel's reading of the disk, whole °C.
bool ReadKernelTemperature(ObjectReader& disk, std::optional<std::int32_t>& out) {
  const Json* v = disk.Take("kernelTemperature");
  if (v == nullptr) return true;
  if (!v->is_number_integer() || v->get<long>() < -128 || v->get<long>() > 255) {
    disk.errors().Fail(disk.PlaceOf("kernelTemperature"),
                       "expected a temperature from -128 to 255, found " + v->dump());
    return false;
  }
  out = v->get<std::int32_t>();
  return true;
}

// A signed reading in °C: a JSON whole number or a string of one, -128 … 127.
bool ReadCelsius(const Json& v, const std::string& place, BoardErrors& errors, std::int8_t& out) {
  long n = 0;
  bool ok = false;
  if (v.is_number_integer()) {
    n = v.get<long>();
    ok = true;
  } else if (v.is_string()) {
    std::string_view text = v.get_ref<const std::string&>();
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    std::uint32_t magnitude = 0;
    ok = ParseNumberText(text, magnitude) && magnitude <= 1000;
    n = negative ? -static_cast<long>(magnitude) : static_cast<long>(magnitude);
  }
  if (!ok || n < -128 || n > 127) {
    errors.Fail(place, "expected a temperature from -128 to 127, found " + v.dump());
    return false;
  }
  out = static_cast<std::int8_t>(n);
  return true;
}

// One reading, or a list that successive readings take in turn.
bool ReadTemperatures(ObjectReader& disk, std::vector<std::int8_t>& out) {
  const Json* v = disk.Take("temperature");
  if (v == nullptr) return true;
  const std::string place = disk.PlaceOf("temperature");
  std::vector<std::int8_t> readings;
  if (!v->is_array()) {
    readings.emplace_back();
    if (!ReadCelsius(*v, place, disk.errors(), readings.back())) return false;
  } else {
    if (v->empty()) {
      disk.errors().Fail(place, "expected at least one temperature");
      return false;
    }
    for (std::size_t i = 0; i < v->size(); ++i) {
      readings.emplace_back();
      if (!ReadCelsius((*v)[i], place + "/" + std::to_string(i), disk.errors(), readings.back()))
        return false;
    }
  }
  out = std::move(readings);
  return true;
}

bool Text(ObjectReader& disk, std::string_view key, std::size_t max, std::string& out) {
  if (!disk.String(key, out)) return false;
  if (out.size() > max) {
    disk.errors().Fail(disk.PlaceOf(key), "longer than " + std::to_string(max) + " characters");
    return false;
  }
  return true;
}

class DiskFile final : public platform::DeviceFile {
 public:
  explicit DiskFile(std::shared_ptr<EmulatedDisk> disk) : disk_(std::move(disk)) {}
  // A disk that is gone does not say.
  platform::DiskBus Bus() const override { return disk_->Present() ? disk_->Bus() : platform::DiskBus::kAta; }
  platform::WinError Ata(const platform::AtaCommand& command, platform::AtaReturned& returned) override {
    return disk_->Ata(command, returned);
  }
  platform::WinError NvmeAdmin(const platform::NvmeAdminCommand& command,
                               platform::NvmeCompletion& completion) override {
    return disk_->NvmeAdmin(command, completion);
  }

 private:
  std::shared_ptr<EmulatedDisk> disk_;
};

// The 9x SMART driver: one device for all disks, chosen by the command's drive.
class SmartVsdFile final : public platform::DeviceFile {
 public:
  explicit SmartVsdFile(std::map<int, std::shared_ptr<EmulatedDisk>> disks) : disks_(std::move(disks)) {}
  platform::WinError Ata(const platform::AtaCommand& command, platform::AtaReturned& returned) override {
    const auto it = disks_.find(command.drive);
    if (it == disks_.end() || !it->second->Present()) return platform::kErrorNotReady;
    return it->second->Ata(command, returned);
  }

 private:
  std::map<int, std::shared_ptr<EmulatedDisk>> disks_;
};

class DiskBackend final : public platform::DeviceBackend {
 public:
  DiskBackend(std::vector<DiskConfig> configs, bool nineX) : nineX_(nineX) {
    for (DiskConfig& config : configs) {
      const int drive = config.drive;
      if (config.bus == platform::DiskBus::kNvme) {
        disks_[drive] = std::make_shared<NvmeDisk>(std::move(config));
      } else {
        disks_[drive] = std::make_shared<AtaDisk>(std::move(config));
      }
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
    // As with the machine's own disks, only root may open one; others are
    // told access denied (the NT family's answer to a user without rights).
    if (::geteuid() != 0) {
      err = platform::kErrorAccessDenied;
      return nullptr;
    }
    return std::make_unique<DiskFile>(it->second);
  }

 private:
  bool nineX_;
  std::map<int, std::shared_ptr<EmulatedDisk>> disks_;
};

}  // namespace

bool ReadDisks(const Json& disks, const std::string& place, BoardErrors& errors,
               std::vector<DiskConfig>& out) {
  out.clear();
  if (!disks.is_array()) {
    errors.Fail(place, "expected an array of disks");
    return false;
  }
  for (std::size_t i = 0; i < disks.size(); ++i) {
    ObjectReader disk(disks[i], place + "/" + std::to_string(i), errors);
    if (!disk.ok()) return false;
    DiskConfig config;
    std::uint32_t drive = 0;
    if (!disk.Number("drive", 0, 255, drive, true)) return false;
    config.drive = static_cast<std::uint8_t>(drive);
    for (const DiskConfig& other : out) {
      if (other.drive == config.drive) {
        errors.Fail(disk.PlaceOf("drive"), "drive " + std::to_string(drive) + " is given twice");
        return false;
      }
    }
    config.serial = "EMU" + std::to_string(1000 + drive);
    std::uint32_t vanishAfter = 0;
    std::uint32_t temperatureId = config.temperatureId;
    const bool vanishes = disks[i].contains("vanishAfter");
    if (!ReadBus(disk, config.bus)) return false;
    const bool nvme = config.bus == platform::DiskBus::kNvme;
    if (!Text(disk, "model", 40, config.model) || !Text(disk, "serial", 20, config.serial) ||
        !Text(disk, "firmware", 8, config.firmware) || !ReadTemperatures(disk, config.temperatures) ||
        !disk.Bool("smart", config.smart) ||
        !disk.Bool("temperatureAttribute", config.temperatureAttribute) ||
        !disk.Number("temperatureId", 190, 194, temperatureId) ||
        !disk.Number("vanishAfter", 0, 1000000, vanishAfter) ||
        !(nvme ? ReadHexBytes(disk, "identify", 4096, config.controllerIdentify)
               : ReadPage(disk, "identify", config.identify)) ||
        !ReadPage(disk, "smartData", config.smartData) ||
        !(nvme ? ReadPowerStates(disk, config.powerStates) : true) ||
        !ReadKernelTemperature(disk, config.kernelTemperature)) {
      return false;
    }
    if (temperatureId != 190 && temperatureId != 194) {
      errors.Fail(disk.PlaceOf("temperatureId"), "the temperature attribute is 194 or 190");
      return false;
    }
    config.temperatureId = static_cast<std::uint8_t>(temperatureId);
    if (vanishes) config.vanishAfter = vanishAfter;
    if (!disk.Finish()) return false;
    out.push_back(std::move(config));
  }
  return true;
}

bool ParseDisks(const Json& disks, std::vector<DiskConfig>& out, std::string& error) {
  BoardErrors errors;
  if (ReadDisks(disks, "/disks", errors, out)) return true;
  error = errors.message();
  return false;
}

std::unique_ptr<platform::DeviceBackend> MakeDiskBackend(std::vector<DiskConfig> disks, bool nineX) {
  return std::make_unique<DiskBackend>(std::move(disks), nineX);
}

}  // namespace emulator
