// SPDX-License-Identifier: Apache-2.0
#include "emulator/disk_board.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "emulator/board_json.h"
#include "emulator/disks.h"
#include "platform/device.h"
#include "platform/system.h"

namespace emulator {

namespace {

// Board files are small; anything larger is not one.
constexpr std::streamoff kMaxBoardFileSize = 16 << 20;

}  // namespace

bool ReadBoardFileText(const std::string& path, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the file";
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxBoardFileSize) {
    error = path + ": not a board file (larger than 16 MiB or unreadable)";
    return false;
  }
  in.seekg(0);
  text.assign(static_cast<std::size_t>(size), '\0');
  if (!in.read(text.data(), size)) {
    error = path + ": cannot read the file";
    return false;
  }
  return true;
}

std::optional<nlohmann::json> ParseBoardJson(std::string_view text, const std::string& name,
                                             std::string& error) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // "[json.exception.parse_error.101] parse error at line 3, column 7: ..." → "line 3, column 7: ..."
    std::string what = e.what();
    const std::size_t at = what.find(" at line ");
    error = name + ": " + (at != std::string::npos ? what.substr(at + 4) : what);
  } catch (const std::exception& e) {
    error = name + ": " + e.what();
  }
  return std::nullopt;
}

bool ReadOsFamily(ObjectReader& top, bool& nineX) {
  std::string os = "nt";
  if (!top.String("os", os)) return false;
  if (os != "nt" && os != "9x") {
    top.errors().Fail("/os", "unknown value \"" + os + "\" (\"nt\" or \"9x\")");
    return false;
  }
  nineX = os == "9x";
  return true;
}

void InstallDiskBackends(std::vector<DiskConfig> disks, bool nineX) {
  if (nineX) {
    platform::SetEmulatedPlatformId(platform::kPlatformWin32Windows);
  } else {
    platform::ClearEmulatedPlatformId();
  }
  platform::SetDeviceBackend(MakeDiskBackend(std::move(disks), nineX));
}

bool InstallDiskBackendsFromEnvironment() {
  static const bool installed = [] {
    const char* path = std::getenv("CORVANE_BOARD");
    if (path == nullptr || *path == '\0') return false;
    std::string text;
    std::string error;
    std::optional<nlohmann::json> doc;
    if (ReadBoardFileText(path, text, error)) doc = ParseBoardJson(text, path, error);
    bool nineX = false;
    std::vector<DiskConfig> disks;
    if (doc) {
      BoardErrors errors;
      ObjectReader top(*doc, "", errors);
      if (top.ok() && ReadOsFamily(top, nineX)) {
        if (const nlohmann::json* section = top.Take("disks")) ReadDisks(*section, "/disks", errors, disks);
      }
      if (!errors.ok()) {
        error = std::string(path) + ": " + errors.message();
        doc.reset();
      }
    }
    if (!doc) {
      std::fprintf(stderr, "%s: board file not used: %s\n", program_invocation_short_name, error.c_str());
      return false;
    }
    InstallDiskBackends(std::move(disks), nineX);
    return true;
  }();
  return installed;
}

}  // namespace emulator
