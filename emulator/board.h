// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "emulator/device.h"
#include "emulator/pci.h"
#include "emulator/port_space.h"
#include "emulator/smbus_host.h"
#include "emulator/sysfs_tree.h"

// An emulated machine described by a board file (JSON):
//
//   "os":      "nt" or "9x"
//   "chipset": PCI ids, the SMBus function and its host controller
//   "isa":     the chip at 0x295/0x296 (absent or null: none)
//   "smbus":   the devices on the SMBus, each with its "address"
//   "disks":   the ATA disks (kept as written, read by the disk emulation)
//   "hwmon":   devices of kernel hwmon drivers, laid out as a sysfs tree
//   "port_access": false when the process may not take the ports
//
// The board owns its chips and the port space that reaches them.
namespace emulator {

class Board {
 public:
  Board() = default;
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  bool nineX = false;              // "os": "9x"
  std::shared_ptr<IsaDevice> isa;  // at 0x295/0x296
  SmbusBus smbus;                  // by 7-bit address
  PciConfigSpace pci;
  SmbusHost host{smbus};
  PortSpace ports{pci, host, isa};
  std::vector<HwmonDeviceConfig> hwmon;
  // "port_access": false stands for a process that may not take the ports (a
  // user without root).
  bool portAccess = true;
  // "chipset"/"smbus"/"driver": the kernel driver (i2c_i801's "i801_smbus")
  // that holds the SMBus host's I/O range, io_base .. io_base + 0x1F.
  std::string smbusDriver;
  std::uint16_t smbusBase = 0;
  // The folder the hwmon devices were laid out in, once installed; removed
  // with the board when the board made it.
  std::string sysfsRoot;
  bool ownsSysfsRoot = false;

  // A top-level section kept as written ("disks"), or nullptr when absent.
  const nlohmann::json* Section(std::string_view key) const;
  std::map<std::string, nlohmann::json, std::less<>> sections;
};

// Reads a board file. On any problem: nullptr, and error says
// "<path>: <place>: <problem>" (place as a JSON pointer, or line and column
// for malformed JSON).
std::shared_ptr<Board> LoadBoard(const std::string& path, std::string& error);
// The same for text; name stands for the file in messages.
std::shared_ptr<Board> LoadBoardText(std::string_view text, const std::string& name, std::string& error);

// The one place where the platform backends are chosen, at start: with a
// board, the board's port space (and 9x when it says so) and the rest of its
// emulated devices; without one, the machine's own.
//
// A board's hwmon devices become the sysfs root: laid out in CORVANE_SYSFS
// when that names an empty or missing folder, used as they stand when it
// names a folder that holds files already (a second program on the same
// emulated machine sees the pwm values the first wrote), else in a fresh
// temporary folder removed with the board. A board without hwmon devices has
// no sysfs root unless CORVANE_SYSFS names one.
void InstallBoardBackends(const std::shared_ptr<Board>& board);
void InstallRealBackends();

// Reads CORVANE_BOARD once: unset → the machine's own backends; a good board
// file → its emulated backends; a bad one → a message on stderr naming the
// file, the place and the problem, then as without a board. True when a board
// was installed.
bool InstallBackendsFromEnvironment();

// The board whose backends are installed, or nullptr.
std::shared_ptr<Board> InstalledBoard();

}  // namespace emulator
