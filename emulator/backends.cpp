// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "emulator/board.h"
#include "emulator/disk_board.h"
#include "emulator/disk_sysfs.h"
#include "emulator/disks.h"
#include "platform/device.h"
#include "platform/ports.h"
#include "platform/sysfs.h"
#include "platform/system.h"

namespace emulator {

namespace {

// The ports of the process are the board's port space; "\\.\giveio" opens
// because the board stands in for the machine, unless it says otherwise.
constexpr std::uint16_t kIsaPairFirst = 0x295;
constexpr std::uint16_t kIsaPairLast = 0x296;
constexpr std::uint16_t kSmbusRangeSize = 0x20;
class BoardPorts final : public platform::PortBackend {
 public:
  explicit BoardPorts(std::shared_ptr<Board> board) : board_(std::move(board)) {}
  std::uint8_t InByte(std::uint16_t port) override { return board_->ports.InByte(port); }
  void OutByte(std::uint16_t port, std::uint8_t value) override { board_->ports.OutByte(port, value); }
  std::uint32_t InDword(std::uint16_t port) override { return board_->ports.InDword(port); }
  void OutDword(std::uint16_t port, std::uint32_t value) override { board_->ports.OutDword(port, value); }
  bool OpenGiveio() override {
    if (board_->portAccess) return true;
    std::fprintf(stderr, "%s: the board gives this process no port access\n", program_invocation_short_name);
    return false;
  }
  // As the kernel's port list would show them: a hwmon driver of the board that
  // holds the chip pair, the SMBus driver on the host's range.
  std::vector<std::string> PortRangeOwners(std::uint16_t first, std::uint16_t last) override {
    std::vector<std::string> owners;
    const auto claim = [&](std::uint16_t from, std::uint16_t to, const std::string& name) {
      if (from > last || first > to) return;
      char range[16];
      std::snprintf(range, sizeof range, "%04x-%04x : ", from, to);
      owners.push_back(range + name);
    };
    for (const HwmonDeviceConfig& d : board_->hwmon) {
      if (d.ownsPorts) claim(kIsaPairFirst, kIsaPairLast, d.name);
    }
    if (!board_->smbusDriver.empty()) {
      claim(board_->smbusBase, static_cast<std::uint16_t>(board_->smbusBase + kSmbusRangeSize - 1),
            board_->smbusDriver);
    }
    return owners;
  }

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
    std::fprintf(stderr, "%s: board trace not written: cannot open %s\n", program_invocation_short_name,
                 path);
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

bool FolderHasFiles(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec) && !std::filesystem::is_empty(path, ec);
}

// Points the sysfs root at the board's hwmon devices (see InstallBoardBackends).
void InstallBoardSysfs(Board& board) {
  if (!board.sysfsRoot.empty()) {
    platform::SetSysfsRoot(board.sysfsRoot);
    return;
  }
  const std::string named = platform::SysfsRootFromEnvironment();
  if (board.hwmon.empty() || (!named.empty() && FolderHasFiles(named))) {
    platform::SetSysfsRoot(named);
    return;
  }
  std::string root = named;
  if (root.empty()) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "corvane-sysfs-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
      std::fprintf(stderr, "%s: the board's hwmon devices cannot be laid out: no temporary folder\n",
                   program_invocation_short_name);
      platform::SetSysfsRoot("");
      return;
    }
    root = tmpl;
    board.ownsSysfsRoot = true;
    // Unprivileged programs of the emulated machine read it as they read /sys.
    ::chmod(root.c_str(), 0755);
  }
  board.sysfsRoot = root;
  std::string error;
  if (!LayOutSysfs(board.hwmon, root, error)) {
    std::fprintf(stderr, "%s: the board's hwmon devices cannot be laid out: %s\n",
                 program_invocation_short_name, error.c_str());
  }
  platform::SetSysfsRoot(root);
}

}  // namespace

void InstallBoardBackends(const std::shared_ptr<Board>& board) {
  if (!board) {
    InstallRealBackends();
    return;
  }
  Installed() = board;
  platform::SetPortBackend(std::make_unique<BoardPorts>(board));
  InstallBoardSysfs(*board);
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
  platform::ResetSysfsRoot();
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
      std::fprintf(stderr, "%s: board file not used: %s\n", program_invocation_short_name, error.c_str());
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
