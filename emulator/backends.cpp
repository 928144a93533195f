#include <cstdio>
#include <cstdlib>

#include "emulator/board.h"
#include "emulator/disks.h"
#include "platform/device.h"
#include "platform/ports.h"
#include "platform/system.h"

namespace emulator {

namespace {

// The ports of the process are the board's port space; "\\.\giveio" opens
// because the board stands in for the machine.
class BoardPorts final : public platform::PortBackend {
 public:
  explicit BoardPorts(std::shared_ptr<Board> board) : board_(std::move(board)) {}
  std::uint8_t InByte(std::uint16_t port) override { return board_->ports.InByte(port); }
  void OutByte(std::uint16_t port, std::uint8_t value) override { board_->ports.OutByte(port, value); }
  std::uint32_t InDword(std::uint16_t port) override { return board_->ports.InDword(port); }
  void OutDword(std::uint16_t port, std::uint32_t value) override { board_->ports.OutDword(port, value); }
  bool OpenGiveio() override { return true; }

 private:
  std::shared_ptr<Board> board_;
};

std::shared_ptr<Board>& Installed() {
  static std::shared_ptr<Board> board;
  return board;
}

}  // namespace

void InstallBoardBackends(const std::shared_ptr<Board>& board) {
  if (!board) {
    InstallRealBackends();
    return;
  }
  Installed() = board;
  platform::SetPortBackend(std::make_unique<BoardPorts>(board));
  if (board->nineX) {
    platform::SetEmulatedPlatformId(platform::kPlatformWin32Windows);
  } else {
    platform::ClearEmulatedPlatformId();
  }
  // The board's disks (checked when the board was loaded).
  std::vector<DiskConfig> disks;
  std::string error;
  if (const nlohmann::json* section = board->Section("disks")) ParseDisks(*section, disks, error);
  platform::SetDeviceBackend(MakeDiskBackend(std::move(disks), board->nineX));
}

void InstallRealBackends() {
  Installed().reset();
  platform::SetPortBackend(platform::MakeRealPortBackend());
  platform::ClearEmulatedPlatformId();
  platform::SetDeviceBackend(nullptr);  // the machine's own disks
}

bool InstallBackendsFromEnvironment() {
  static const bool installed = [] {
    const char* path = std::getenv("CORVANE_BOARD");
    if (path == nullptr || *path == '\0') {
      InstallRealBackends();
      return false;
    }
    std::string error;
    auto board = LoadBoard(path, error);
    if (!board) {
      std::fprintf(stderr, "corvane: board file not used: %s\n", error.c_str());
      InstallRealBackends();
      return false;
    }
    InstallBoardBackends(board);
    return true;
  }();
  return installed;
}

std::shared_ptr<Board> InstalledBoard() {
  return Installed();
}

}  // namespace emulator
