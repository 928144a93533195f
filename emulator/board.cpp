// SPDX-License-Identifier: Apache-2.0
#include "emulator/board.h"

#include <filesystem>

#include "emulator/board_json.h"
#include "emulator/chip_factory.h"
#include "emulator/disk_board.h"
#include "emulator/disks.h"

namespace emulator {

namespace {

constexpr std::uint32_t kPollLimit = 1000000;

// Reads "chipset": the host bridge at 0/0/0, the LPC bridge at 0/31/0 and the
// SMBus function at 0/31/3 with its host controller.
bool LoadChipset(ObjectReader& config, Board& board) {
  std::uint32_t vendor = 0x8086;
  std::uint32_t hostDevice = 0x2570;
  std::uint32_t lpcDevice = 0;
  if (!config.Number("host_vendor", 0, 0xFFFF, vendor) ||
      !config.Number("host_device", 0, 0xFFFF, hostDevice)) {
    return false;
  }
  PciFunction host;
  host.regs[0] = vendor | (hostDevice << 16);
  board.pci.AddFunction(0, 0, 0, host);

  const bool hasLpc = config.Take("lpc_device") != nullptr;
  if (hasLpc) {
    if (!config.Number("lpc_device", 0, 0xFFFF, lpcDevice, true)) return false;
    PciFunction lpc;
    lpc.regs[0] = vendor | (lpcDevice << 16);
    board.pci.AddFunction(0, 31, 0, lpc);
  }

  if (const nlohmann::json* smbus = config.Take("smbus")) {
    ObjectReader host_config(*smbus, config.PlaceOf("smbus"), config.errors());
    std::uint32_t device = 0x24D3;
    std::uint32_t base = 0;
    bool ioEnabled = true, ioCanEnable = true, hostEnabled = true, hostCanEnable = true;
    SmbusHostSettings settings;
    if (!host_config.ok() || !host_config.Number("device", 0, 0xFFFF, device) ||
        !host_config.Number("io_base", 0, 0xFFFF, base, true) || !host_config.Bool("io_enabled", ioEnabled) ||
        !host_config.Bool("io_can_enable", ioCanEnable) || !host_config.Bool("host_enabled", hostEnabled) ||
        !host_config.Bool("host_can_enable", hostCanEnable) ||
        !host_config.Bool("interrupt_enable", settings.interruptEnable) ||
        !host_config.Number("busy_polls", 0, kPollLimit, settings.busyPolls) ||
        !host_config.Number("transaction_polls", 0, kPollLimit, settings.transactionPolls) ||
        !host_config.String("driver", board.smbusDriver) || !host_config.Finish()) {
      return false;
    }
    board.smbusBase = static_cast<std::uint16_t>(base & 0xFFF8u);
    PciFunction f;
    f.regs[0x00 >> 2] = vendor | (device << 16);
    f.regs[0x04 >> 2] = ioEnabled ? 1u : 0u;
    f.writable[0x04 >> 2] = ioCanEnable ? 1u : 0u;
    f.regs[0x20 >> 2] = base | 1u;  // bit 0: an I/O space base
    f.regs[0x40 >> 2] = hostEnabled ? 1u : 0u;
    f.writable[0x40 >> 2] = hostCanEnable ? 1u : 0u;
    board.pci.AddFunction(0, 31, 3, f);
    board.host.Configure(settings);
  }
  return config.Finish();
}

bool LoadSmbusDevices(const nlohmann::json& list, const std::string& place, BoardErrors& errors,
                      Board& board) {
  if (!list.is_array()) {
    errors.Fail(place, "expected an array of devices");
    return false;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    ObjectReader config(list[i], place + "/" + std::to_string(i), errors);
    std::uint32_t address = 0;
    if (!config.ok() || !config.Number("address", 0x03, 0x77, address, true)) return false;
    if (board.smbus.contains(static_cast<std::uint8_t>(address))) {
      errors.Fail(config.PlaceOf("address"), "a second device at " + HexText(address));
      return false;
    }
    auto chip = MakeChip(config, ChipSite{false, static_cast<std::uint8_t>(address)});
    if (!chip) return false;
    board.smbus[static_cast<std::uint8_t>(address)] = std::move(chip);
  }
  return true;
}

bool LoadTop(const nlohmann::json& doc, Board& board, BoardErrors& errors) {
  ObjectReader top(doc, "", errors);
  if (!top.ok()) return false;
  std::string text;
  if (!top.String("description", text)) return false;

  if (!ReadOsFamily(top, board.nineX)) return false;
  if (!top.Bool("port_access", board.portAccess)) return false;

  if (const nlohmann::json* chipset = top.Take("chipset")) {
    ObjectReader config(*chipset, "/chipset", errors);
    if (!config.ok() || !LoadChipset(config, board)) return false;
  }
  if (const nlohmann::json* isa = top.Take("isa"); isa != nullptr && !isa->is_null()) {
    ObjectReader config(*isa, "/isa", errors);
    if (!config.ok()) return false;
    board.isa = MakeChip(config, ChipSite{true, 0});
    if (!board.isa) return false;
  }
  if (const nlohmann::json* smbus = top.Take("smbus")) {
    if (!LoadSmbusDevices(*smbus, "/smbus", errors, board)) return false;
  }
  if (const nlohmann::json* hwmon = top.Take("hwmon")) {
    if (!ReadHwmonDevices(*hwmon, "/hwmon", errors, board.hwmon)) return false;
  }
  // Sections that other parts of the emulation read.
  for (const char* key : {"disks"}) {
    if (const nlohmann::json* section = top.Take(key)) board.sections.emplace(key, *section);
  }
  if (const nlohmann::json* disks = board.Section("disks")) {
    std::vector<DiskConfig> configs;
    if (!ReadDisks(*disks, "/disks", errors, configs)) return false;
  }
  return top.Finish();
}

}  // namespace

Board::~Board() {
  if (!ownsSysfsRoot || sysfsRoot.empty()) return;
  std::error_code ec;
  // Unreadable files are removed with their folder; nothing outside it is touched.
  std::filesystem::remove_all(sysfsRoot, ec);
}

const nlohmann::json* Board::Section(std::string_view key) const {
  const auto it = sections.find(key);
  return it == sections.end() ? nullptr : &it->second;
}

std::shared_ptr<Board> LoadBoardText(std::string_view text, const std::string& name, std::string& error) {
  const std::optional<nlohmann::json> doc = ParseBoardJson(text, name, error);
  if (!doc) return nullptr;
  auto board = std::make_shared<Board>();
  BoardErrors errors;
  if (!LoadTop(*doc, *board, errors) || !errors.ok()) {
    error = name + ": " + (errors.ok() ? std::string("/: not a board") : errors.message());
    return nullptr;
  }
  return board;
}

std::shared_ptr<Board> LoadBoard(const std::string& path, std::string& error) {
  std::string text;
  if (!ReadBoardFileText(path, text, error)) return nullptr;
  return LoadBoardText(text, path, error);
}

}  // namespace emulator
