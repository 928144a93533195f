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

// An emulated machine described by a board file (JSON):
//
//   "os":      "nt" or "9x"
//   "chipset": PCI ids, the SMBus function and its host controller
//   "isa":     the chip at 0x295/0x296 (absent or null: none)
//   "smbus":   the devices on the SMBus, each with its "address"
//   "disks":   the ATA disks (kept as written, read by the disk emulation)
//
// The board owns its chips and the port space that reaches them.
namespace emulator {

class Board {
 public:
  Board() = default;
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  bool nineX = false;              // "os": "9x"
  std::shared_ptr<IsaDevice> isa;  // at 0x295/0x296
  SmbusBus smbus;                  // by 7-bit address
  PciConfigSpace pci;
  SmbusHost host{smbus};
  PortSpace ports{pci, host, isa};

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
