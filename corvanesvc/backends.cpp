#include "corvanesvc/backends.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "emulator/disks.h"
#include "platform/device.h"

void InstallServiceBackends() {
  const char* path = std::getenv("CORVANE_BOARD");
  if (path == nullptr || *path == '\0') return;
  std::ifstream in(path);
  const nlohmann::json board = nlohmann::json::parse(in, nullptr, false);
  std::vector<emulator::DiskSpec> disks;
  std::string error;
  if (board.is_discarded() || !board.is_object()) {
    std::fprintf(stderr, "corvanesvc: board file not used: %s: not a JSON object\n", path);
    return;
  }
  const bool nineX = board.contains("os") && board["os"] == "9x";
  if (board.contains("disks") && !emulator::ParseDisks(board["disks"], disks, error)) {
    std::fprintf(stderr, "corvanesvc: board file %s: %s; the board has no disks\n", path, error.c_str());
    disks.clear();
  }
  platform::SetDeviceBackend(emulator::MakeDiskBackend(std::move(disks), nineX));
}
