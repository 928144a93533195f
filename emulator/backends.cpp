#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "emulator/board.h"
#include "emulator/disk_board.h"
#include "emulator/disk_sysfs.h"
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

// CORVANE_BOARD_TRACE: every port write of the board appended to that file as
// "PPPP VV" (byte) or "PPPP VVVVVVVV" (dword) in hexadecimal, one line and one
// write() each, so that what a process wrote before it was killed is there.
void TraceWritesFromEnvironment(Board& board) {
  const char* path = std::getenv("CORVANE_BOARD_TRACE");
  if (path == nullptr || *path == '\0') return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "corvane: board trace not written: cannot open %s\n", path);
    return;
  }
  board.ports.trace = [fd](const PortAccess& a) {
    if (!a.write) return;
    char line[32];
    const int n = a.dword ? std::snprintf(line, sizeof line, "%04X %08X\n", a.port, a.value)
                          : std::snprintf(line, sizeof line, "%04X %02X\n", a.port, a.value);
    [[maybe_unused]] const ssize_t written = ::write(fd, line, static_cast<std::size_t>(n));
  };
}

}  // namespace

void InstallBoardBackends(const std::shared_ptr<Board>& board) {
  if (!board) {
    InstallRealBackends();
    return;
  }
  Installed() = board;
  platform::SetPortBackend(std::make_unique<BoardPorts>(board));
  // The board's disks (checked when the board was loaded).
  std::vector<DiskConfig> disks;
  std::string error;
  if (const nlohmann::json* section = board->Section("disks")) ParseDisks(*section, disks, error);
  // As the kernel shows them, for a user who cannot open them (emulator/disk_sysfs.h).
  if (disks.empty()) {
    RemoveDiskSysfs();
  } else {
    InstallDiskSysfs(disks);
  }
  InstallDiskBackends(std::move(disks), board->nineX);
}

void InstallRealBackends() {
  Installed().reset();
  RemoveDiskSysfs();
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
    TraceWritesFromEnvironment(*board);
    InstallBoardBackends(board);
    return true;
  }();
  return installed;
}

std::shared_ptr<Board> InstalledBoard() {
  return Installed();
}

}  // namespace emulator
