// SPDX-License-Identifier: Apache-2.0
#include "hardware/kernel_route.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <tuple>
#include <vector>

#include "hardware/chipkind.h"
#include "hardware/kernel_drivers.h"
#include "platform/sysfs.h"
#include "settings/chiplist.h"
#include "settings/log.h"
#include "settings/param.h"

namespace {

constexpr std::size_t kMaxKernelPwms = 4;
constexpr std::uint8_t kManualMode = 1;
constexpr std::uint8_t kFullSpeed = 255;

// A first reading worth offering: a temperature a board can have, a voltage
// that is not an open input's 0, any fan speed the driver does not mark as an error.
constexpr long long kLowestPlausibleMilliC = -40000;
constexpr long long kHighestPlausibleMilliC = 125000;

std::uint64_t FileCalls = 0;

struct InputFile {
  int fd = -1;
  unsigned number = 0;
  std::string label;
};

struct PwmFile {
  unsigned number = 0;
  std::string path;
  int readFd = -1;    // opened at detection: a reading of the duty is one pread
  int fd = -1;        // opened for writing at the first write
  int enableFd = -1;  // pwmN_enable, the same
  bool enableTried = false;
  std::optional<long long> savedMode;  // pwmN_enable before our first write
  bool manual = false;                 // we set manual mode and have not restored since
  bool refused = false;                // writing is not allowed: not tried again
};

struct KernelChip {
  bool used = false;
  std::string dir;
  std::string devicePath;  // with name, the device's stable key
  std::string name;
  std::vector<InputFile> temps, volts, fans;
  std::vector<PwmFile> pwms;
  std::array<bool, kMaxTemps + 1> missingTemps{};
  std::array<bool, kMaxVolts + 1> missingVolts{};
  std::array<bool, kMaxFans + 1> missingFans{};
};

std::array<KernelChip, kMaxChips> Chips;

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int OpenFile(const std::string& path, int flags) {
  ++FileCalls;
  return ::open(path.c_str(), flags | O_CLOEXEC);
}

// One pread of an open file: its number, or none on an error or no number.
std::optional<long long> ReadNumber(int fd) {
  if (fd < 0) return std::nullopt;
  char buf[32];
  ++FileCalls;
  const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
  if (n <= 0) return std::nullopt;
  return ParseSysfsNumber(std::string_view(buf, static_cast<std::size_t>(n)));
}

bool WriteNumber(int fd, long long value) {
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, value);
  *end = '\n';
  const auto len = static_cast<std::size_t>(end - buf + 1);
  ++FileCalls;
  return ::pwrite(fd, buf, len, 0) == static_cast<ssize_t>(len);
}

bool IsKernelEntry(std::size_t index) {
  return index < ChipList.Count && index < kMaxChips && ChipList.Chips[index].Bus == kBusKernel &&
         Chips[index].used;
}

std::vector<HwmonInput> HwmonDevice::*InputsOf(HwmonSort sort) {
  switch (sort) {
    case HwmonSort::kTemp:
      return &HwmonDevice::temps;
    case HwmonSort::kVolt:
      return &HwmonDevice::volts;
    case HwmonSort::kFan:
      break;
  }
  return &HwmonDevice::fans;
}

std::vector<InputFile> KernelChip::*FilesOf(HwmonSort sort) {
  switch (sort) {
    case HwmonSort::kTemp:
      return &KernelChip::temps;
    case HwmonSort::kVolt:
      return &KernelChip::volts;
    case HwmonSort::kFan:
      break;
  }
  return &KernelChip::fans;
}

std::optional<HwmonSort> SortOfSlot(std::size_t slot) {
  switch (KindOfSlot(slot)) {
    case SlotKind::kTemp:
      return HwmonSort::kTemp;
    case SlotKind::kVolt:
      return HwmonSort::kVolt;
    case SlotKind::kFan:
      return HwmonSort::kFan;
    case SlotKind::kDisk:
      break;
  }
  return std::nullopt;
}

bool Matches(const KernelBinding& b, const HwmonInput& input) {
  return (!b.label.empty() && SameLabel(b.label, input.label)) ||
         (b.number >= 0 && static_cast<unsigned>(b.number) == input.number);
}

bool Plausible(HwmonSort sort, std::optional<long long> value) {
  if (!value) return false;
  switch (sort) {
    case HwmonSort::kTemp:
      return *value >= kLowestPlausibleMilliC && *value <= kHighestPlausibleMilliC;
    case HwmonSort::kVolt:
      return *value != 0;
    case HwmonSort::kFan:
      break;
  }
  return *value >= 0;
}

std::optional<long long> ReadOnce(const std::string& path) {
  const std::optional<std::string> text = ReadSysfsText(path);
  return text ? ParseSysfsNumber(*text) : std::nullopt;
}

// The inputs of one sort a device offers (see KernelSearch), at most `room`.
std::vector<HwmonInput> ChooseInputs(const HwmonDevice& device, const KernelDriver& driver, HwmonSort sort,
                                     std::size_t room) {
  std::vector<HwmonInput> all = device.*InputsOf(sort);
  if (all.size() <= room) return all;
  struct Ranked {
    bool unbound, implausible, unlabelled;
    unsigned number;
    std::size_t at;
  };
  std::vector<Ranked> ranked;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const HwmonInput& in = all[i];
    bool named = false;
    for (const KernelBinding& b : driver.bindings) {
      if (SortOfSlot(b.slot) == sort && Matches(b, in)) named = true;
    }
    const bool plausible = Plausible(sort, ReadOnce(device.dir + "/" + HwmonInputFile(sort, in.number)));
    ranked.push_back({!named, !plausible, in.label.empty(), in.number, i});
  }
  std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    return std::tie(a.unbound, a.implausible, a.unlabelled, a.number) <
           std::tie(b.unbound, b.implausible, b.unlabelled, b.number);
  });
  ranked.resize(room);
  std::sort(ranked.begin(), ranked.end(),
            [](const Ranked& a, const Ranked& b) { return a.number < b.number; });
  std::vector<HwmonInput> chosen;
  for (const Ranked& r : ranked) chosen.push_back(all[r.at]);
  return chosen;
}

// The direct route listed this chip already: a kind of the driver's row, and
// for an SMBus chip the same address as the device's "bus-00AA" folder says.
bool ListedByDirectRoute(const KernelDriver& driver, const HwmonDevice& device) {
  const std::size_t slash = device.devicePath.rfind('/');
  const std::string_view base =
      std::string_view(device.devicePath).substr(slash == std::string::npos ? 0 : slash + 1);
  std::optional<unsigned> i2cAddress;
  if (const std::size_t dash = base.find('-'); dash != std::string_view::npos && base.size() - dash == 5) {
    unsigned a = 0;
    const std::string_view hex = base.substr(dash + 1);
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), a, 16);
    if (ec == std::errc() && end == hex.data() + hex.size()) i2cAddress = a;
  }
  for (std::size_t i = 0; i < ChipList.Count && i < kMaxChips; ++i) {
    const ChipEntry& e = ChipList.Chips[i];
    if (e.Bus == kBusKernel) continue;
    if (std::find(driver.directKinds.begin(), driver.directKinds.end(), e.Kind) == driver.directKinds.end())
      continue;
    if (e.Bus == kBusSmbus && i2cAddress && *i2cAddress != e.SmbAddress) continue;
    return true;
  }
  return false;
}

std::string LastPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void OpenInputs(KernelChip& chip, const std::string& dir, HwmonSort sort,
                const std::vector<HwmonInput>& inputs) {
  std::vector<InputFile>& files = chip.*FilesOf(sort);
  for (const HwmonInput& in : inputs) {
    InputFile f;
    f.number = in.number;
    f.label = in.label;
    f.fd = OpenFile(dir + "/" + HwmonInputFile(sort, in.number), O_RDONLY);
    files.push_back(std::move(f));
  }
}

// The offered sensor (from 1) a binding names, or 0.
std::uint8_t SensorOf(const KernelChip& chip, const KernelBinding& b, HwmonSort sort) {
  const std::vector<InputFile>& files = chip.*FilesOf(sort);
  // A label names an input before a number does.
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!b.label.empty() && SameLabel(b.label, files[i].label)) return static_cast<std::uint8_t>(i + 1);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (b.number >= 0 && static_cast<unsigned>(b.number) == files[i].number)
      return static_cast<std::uint8_t>(i + 1);
  }
  return 0;
}

void BindIfFree(SlotIndex slot, std::uint8_t chip, std::uint8_t sensor) {
  SensorSlot& s = Param.Slots[slot];
  if (sensor == 0 || s.Chip != kNotBound) return;
  s.Chip = chip;
  s.Sensor = sensor;
}

constexpr SlotIndex kFanSlotOfRecord[kFanControlCount] = {kSlotCpuFan,  kSlotSysFan,  kSlotAuxFan,
                                                          kSlotCpuFan2, kSlotSysFan2, kSlotAuxFan2};

void BindPwm(std::uint8_t record, std::uint8_t chip, unsigned pwmNumber) {
  if (record >= kFanControlCount) return;
  FanControlRec& rec = Param.FanControl[record];
  if (rec.PwmOutput != kNotBound || Param.Slots[kFanSlotOfRecord[record]].Chip != chip) return;
  const std::vector<PwmFile>& pwms = Chips[chip].pwms;
  for (std::size_t o = 0; o < pwms.size(); ++o) {
    if (pwms[o].number == pwmNumber) rec.PwmOutput = static_cast<std::uint8_t>(o);
  }
}

void BindDefaults(std::uint8_t index, const KernelDriver& driver) {
  const KernelChip& chip = Chips[index];
  for (const KernelBinding& b : driver.bindings) {
    if (const std::optional<HwmonSort> sort = SortOfSlot(b.slot))
      BindIfFree(b.slot, index, SensorOf(chip, b, *sort));
  }
  for (const KernelBinding& b : RailLabelBindings())
    BindIfFree(b.slot, index, SensorOf(chip, b, HwmonSort::kVolt));
  if (driver.bindByOrder) {
    constexpr SlotIndex temps[] = {kSlotCpu, kSlotSys, kSlotAux};
    constexpr SlotIndex fans[] = {kSlotCpuFan, kSlotSysFan, kSlotAuxFan};
    for (std::size_t i = 0; i < 3; ++i) {
      if (i < chip.temps.size()) BindIfFree(temps[i], index, static_cast<std::uint8_t>(i + 1));
      if (i < chip.fans.size()) BindIfFree(fans[i], index, static_cast<std::uint8_t>(i + 1));
    }
    for (std::uint8_t r = 0; r < 3 && r < chip.pwms.size(); ++r) BindPwm(r, index, chip.pwms[r].number);
  }
  for (const KernelPwmBinding& p : driver.pwms) BindPwm(p.record, index, p.pwm);
}

// The pwm file may be written only inside the sysfs root (no link out of it).
bool InsideSysfs(const std::string& path) {
  std::error_code ec;
  const std::string file = std::filesystem::canonical(path, ec).string();
  if (ec) return false;
  const std::string root = std::filesystem::canonical(platform::SysfsRoot(), ec).string();
  if (ec) return false;
  return file.starts_with(root == "/" ? root : root + "/");
}

void TellPwmRefused(const std::string& path, int err) {
  static bool told = false;
  if (told) return;
  told = true;
  const std::string text = "fan control cannot write " + path + " (" + std::strerror(err) +
                           "): run as root, or let a udev rule give your group the pwm files";
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
  LogAppend(text);
}

PwmFile* PwmOf(std::size_t index, std::uint8_t output) {
  if (!IsKernelEntry(index) || output >= Chips[index].pwms.size()) return nullptr;
  return &Chips[index].pwms[output];
}

// Opens the output's two files for writing; false when they may not be written.
bool OpenPwm(PwmFile& p) {
  if (p.fd >= 0) return true;
  if (p.refused) return false;
  if (!InsideSysfs(p.path)) {
    p.refused = true;
    return false;
  }
  p.fd = OpenFile(p.path, O_WRONLY);
  if (p.fd < 0) {
    p.refused = true;
    TellPwmRefused(p.path, errno);
    return false;
  }
  return true;
}

void OpenEnable(PwmFile& p) {
  if (p.enableTried) return;
  p.enableTried = true;
  const std::string path = p.path + "_enable";
  p.savedMode = ReadOnce(path);
  if (p.savedMode && InsideSysfs(path)) p.enableFd = OpenFile(path, O_WRONLY);
}

// True when the chip's open files no longer belong to the files at their
// paths: the device was removed (its folder is gone) or made anew (the same
// path, another file). A device whose reads merely fail (EIO) is still there.
bool DeviceReplaced(const KernelChip& chip) {
  for (HwmonSort sort : {HwmonSort::kTemp, HwmonSort::kVolt, HwmonSort::kFan}) {
    for (const InputFile& f : chip.*FilesOf(sort)) {
      if (f.fd < 0) continue;
      struct stat held {};
      struct stat atPath {};
      if (::fstat(f.fd, &held) != 0) return true;
      if (::stat((chip.dir + "/" + HwmonInputFile(sort, f.number)).c_str(), &atPath) != 0) return true;
      return held.st_dev != atPath.st_dev || held.st_ino != atPath.st_ino;
    }
  }
  std::error_code ec;
  return !std::filesystem::exists(chip.dir, ec);
}

// A driver that is reloaded or re-bound (a module reload, sensors-detect, some
// drivers on resume) comes back under a new hwmonN: the files the chip holds
// open then fail for good. Finds the device again by its stable key (device
// path and name) and opens its files there, by the same input numbers, so the
// chip keeps its number and its bindings. False while no such device is there.
bool Reattach(std::size_t index) {
  KernelChip& chip = Chips[index];
  const std::vector<HwmonDevice> devices = ScanHwmon(platform::SysfsRoot());
  const auto found = std::find_if(devices.begin(), devices.end(), [&](const HwmonDevice& d) {
    if (d.devicePath != chip.devicePath || d.name != chip.name) return false;
    // Two devices with one key: the other may belong to another listed chip.
    for (std::size_t i = 0; i < kMaxChips; ++i) {
      if (i != index && Chips[i].used && Chips[i].dir == d.dir) return false;
    }
    return true;
  });
  if (found == devices.end()) return false;
  chip.dir = found->dir;
  for (HwmonSort sort : {HwmonSort::kTemp, HwmonSort::kVolt, HwmonSort::kFan}) {
    for (InputFile& f : chip.*FilesOf(sort)) {
      CloseFd(f.fd);
      f.fd = OpenFile(chip.dir + "/" + HwmonInputFile(sort, f.number), O_RDONLY);
    }
  }
  // A fresh device has its own pwm modes: the next write remembers them anew.
  for (PwmFile& p : chip.pwms) {
    CloseFd(p.readFd);
    CloseFd(p.fd);
    CloseFd(p.enableFd);
    PwmFile fresh;
    fresh.number = p.number;
    fresh.path = chip.dir + "/pwm" + std::to_string(p.number);
    fresh.readFd = OpenFile(fresh.path, O_RDONLY);
    p = std::move(fresh);
  }
  const std::string text =
      "hwmon " + chip.name + " at " + chip.devicePath + " found again as " + LastPart(chip.dir);
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
  LogAppend(text);
  return true;
}

// One readout of every input of the chip; false when none could be read.
bool ReadInputs(KernelChip& chip, ChipEntry& e) {
  bool any = false;
  for (std::size_t i = 0; i < chip.temps.size() && i < kMaxTemps; ++i) {
    const std::optional<long long> v = ReadNumber(chip.temps[i].fd);
    chip.missingTemps[i + 1] = !v;
    e.Temps[i + 1] =
        v ? static_cast<std::int32_t>(std::clamp<long long>(WholeCelsius(*v), INT32_MIN, INT32_MAX)) : 0;
    any = any || v.has_value();
  }
  for (std::size_t i = 0; i < chip.volts.size() && i < kMaxVolts; ++i) {
    const std::optional<long long> v = ReadNumber(chip.volts[i].fd);
    chip.missingVolts[i + 1] = !v;
    e.Volts[i + 1] = v ? static_cast<float>(static_cast<double>(*v) / 1000.0) : 0.0f;
    any = any || v.has_value();
  }
  for (std::size_t i = 0; i < chip.fans.size() && i < kMaxFans; ++i) {
    const std::optional<long long> v = ReadNumber(chip.fans[i].fd);
    const bool ok = v && *v >= 0;
    chip.missingFans[i + 1] = !ok;
    e.Fans[i + 1] = ok ? static_cast<std::int32_t>(std::min<long long>(*v, INT32_MAX)) : 0;
    any = any || v.has_value();
  }
  return any;
}

}  // namespace

bool KernelSearch() {
  struct Added {
    std::uint8_t rank;
    std::uint8_t index;
    const KernelDriver* driver;
  };
  std::vector<Added> added;
  std::vector<std::pair<HwmonDevice, const KernelDriver*>> candidates;
  for (HwmonDevice& device : ScanHwmon(platform::SysfsRoot())) {
    const KernelDriver& driver = KernelDriverOf(device.name);
    if (driver.disk || ListedByDirectRoute(driver, device)) continue;
    candidates.emplace_back(std::move(device), &driver);
  }
  for (const auto& [device, driver] : candidates) {
    const std::uint8_t n = ChipList.Count;
    if (n >= kMaxChips) break;
    KernelChip& chip = Chips[n];
    chip = KernelChip{};
    chip.used = true;
    chip.dir = device.dir;
    chip.devicePath = device.devicePath;
    chip.name = device.name;
    OpenInputs(chip, device.dir, HwmonSort::kTemp,
               ChooseInputs(device, *driver, HwmonSort::kTemp, kMaxTemps));
    OpenInputs(chip, device.dir, HwmonSort::kVolt,
               ChooseInputs(device, *driver, HwmonSort::kVolt, kMaxVolts));
    OpenInputs(chip, device.dir, HwmonSort::kFan, ChooseInputs(device, *driver, HwmonSort::kFan, kMaxFans));
    for (unsigned number : device.pwms) {
      if (chip.pwms.size() == kMaxKernelPwms) break;
      PwmFile p;
      p.number = number;
      p.path = device.dir + "/pwm" + std::to_string(number);
      p.readFd = OpenFile(p.path, O_RDONLY);
      chip.pwms.push_back(std::move(p));
    }

    std::size_t sameName = 0;
    for (const auto& other : candidates) sameName += other.first.name == device.name ? 1 : 0;
    std::string name = device.name;
    if (sameName > 1) name += " (" + LastPart(device.devicePath) + ")";

    ChipEntry& e = ChipList.Chips[n];
    e = ChipEntry{};
    e.Name = name.substr(0, kMaxChipName);
    e.Bus = kBusKernel;
    e.Kind = driver->kind;
    e.TempCount = static_cast<std::uint8_t>(chip.temps.size());
    e.VoltCount = static_cast<std::uint8_t>(chip.volts.size());
    e.FanCount = static_cast<std::uint8_t>(chip.fans.size());
    e.PwmCount = static_cast<std::uint8_t>(chip.pwms.size());
    ChipList.Count = static_cast<std::uint8_t>(n + 1);
    added.push_back({driver->rank, n, driver});
    LogWrite("hwmon " + device.name + " at " + device.devicePath);
  }
  std::stable_sort(added.begin(), added.end(),
                   [](const Added& a, const Added& b) { return a.rank < b.rank; });
  for (const Added& a : added) BindDefaults(a.index, *a.driver);
  return !added.empty();
}

bool KernelReadout(std::size_t index) {
  if (!IsKernelEntry(index)) return false;
  KernelChip& chip = Chips[index];
  ChipEntry& e = ChipList.Chips[index];
  const bool hasInputs = !chip.temps.empty() || !chip.volts.empty() || !chip.fans.empty();
  if (!hasInputs) return true;
  if (ReadInputs(chip, e)) return true;
  // Every file failed: the device may have come back under another hwmonN.
  return DeviceReplaced(chip) && Reattach(index) && ReadInputs(chip, e);
}

bool KernelReadingMissing(std::size_t index, HwmonSort sort, std::size_t sensor) {
  if (!IsKernelEntry(index)) return false;
  const KernelChip& chip = Chips[index];
  switch (sort) {
    case HwmonSort::kTemp:
      return sensor < chip.missingTemps.size() && chip.missingTemps[sensor];
    case HwmonSort::kVolt:
      return sensor < chip.missingVolts.size() && chip.missingVolts[sensor];
    case HwmonSort::kFan:
      break;
  }
  return sensor < chip.missingFans.size() && chip.missingFans[sensor];
}

bool KernelSetPwm(std::size_t index, std::uint8_t output, std::uint8_t value) {
  PwmFile* p = PwmOf(index, output);
  if (p == nullptr || !OpenPwm(*p)) return false;
  OpenEnable(*p);
  if (!p->manual && p->enableFd >= 0) {
    if (!WriteNumber(p->enableFd, kManualMode)) return false;
  }
  p->manual = true;
  return WriteNumber(p->fd, value);
}

std::optional<std::uint8_t> KernelReadPwm(std::size_t index, std::uint8_t output) {
  const PwmFile* p = PwmOf(index, output);
  if (p == nullptr) return std::nullopt;
  const std::optional<long long> v = ReadNumber(p->readFd);
  if (!v || *v < 0 || *v > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*v);
}

void KernelRestorePwm(std::size_t index, std::uint8_t output) {
  PwmFile* p = PwmOf(index, output);
  if (p == nullptr || p->fd < 0) return;
  // Full speed first: should the mode not go back, the fan is not left slow.
  WriteNumber(p->fd, kFullSpeed);
  if (p->enableFd >= 0 && p->savedMode && *p->savedMode != kManualMode) {
    WriteNumber(p->enableFd, *p->savedMode);
  }
  p->manual = p->savedMode && *p->savedMode == kManualMode;
}

std::string KernelDevicePath(std::size_t index) {
  if (!IsKernelEntry(index)) return {};
  return platform::SysfsRoot() + "/" + Chips[index].devicePath;
}

std::string KernelInputLabel(std::size_t index, HwmonSort sort, std::size_t sensor) {
  if (!IsKernelEntry(index) || sensor == 0) return {};
  const std::vector<InputFile>& files = Chips[index].*FilesOf(sort);
  return sensor <= files.size() ? files[sensor - 1].label : std::string();
}

void TellChipRoutes() {
  for (std::size_t i = 0; i < ChipList.Count && i < kMaxChips; ++i) {
    const ChipEntry& e = ChipList.Chips[i];
    std::string where;
    if (e.Bus == kBusKernel) {
      where = "kernel driver, " + KernelDevicePath(i);
    } else if (e.Bus == kBusIsa) {
      where = "direct, ISA pair 0x295";
    } else {
      char address[8];
      std::snprintf(address, sizeof address, "0x%02X", e.SmbAddress);
      where = std::string("direct, SMBus ") + address;
    }
    std::fprintf(stderr, "%s: chip %zu %s: %s\n", program_invocation_short_name, i, e.Name.c_str(),
                 where.c_str());
  }
}

void ResetKernelChips() {
  for (KernelChip& chip : Chips) {
    for (auto* files : {&chip.temps, &chip.volts, &chip.fans}) {
      for (InputFile& f : *files) CloseFd(f.fd);
    }
    for (PwmFile& p : chip.pwms) {
      CloseFd(p.readFd);
      CloseFd(p.fd);
      CloseFd(p.enableFd);
    }
    chip = KernelChip{};
  }
}

std::uint64_t KernelFileCalls() {
  return FileCalls;
}
