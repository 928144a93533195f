// SPDX-License-Identifier: Apache-2.0
#include "tests/support/weston.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/x_display.h"

namespace {

// The X display whose lock file names the process: Xwayland's, whose lock
// weston takes for it.
std::string XDisplayOf(pid_t pid) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/tmp", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 8 || name.rfind(".X", 0) != 0 || name.substr(name.size() - 5) != "-lock") continue;
    std::ifstream in(entry.path());
    long owner = 0;
    if (in >> owner && owner == pid) return ":" + name.substr(2, name.size() - 7);
  }
  return {};
}

}  // namespace

WestonDisplay::~WestonDisplay() {
  if (weston_) weston_->Stop();
}

bool WestonDisplay::Start(const std::string& folder) {
  const std::string weston = InstalledProgram("weston");
  if (weston.empty() || InstalledProgram("Xwayland").empty()) return false;
  folder_ = folder;
  ::chmod(folder.c_str(), 0700);
  wayland_ = "wayland-corvane-test";
  weston_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{weston, "--backend=headless-backend.so", "--xwayland", "--socket=" + wayland_,
                               "--width=1024", "--height=768", "--idle-time=0"},
      std::vector<std::string>{"XDG_RUNTIME_DIR=" + folder, "HOME=" + folder, "DISPLAY=", "WAYLAND_DISPLAY="},
      folder);
  const bool up = WaitFor(20000, [this] {
    x11_ = XDisplayOf(weston_->pid());
    return !x11_.empty() && std::filesystem::exists(folder_ + "/" + wayland_);
  });
  return up && weston_->Running();
}

std::vector<std::string> WestonProgramEnvironment(const WestonDisplay& weston, bool native,
                                                  const std::string& home) {
  std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + weston.runtimeFolder(), "HOME=" + home,
                                  "DBUS_SESSION_BUS_ADDRESS=disabled:", "XDG_SESSION_TYPE=wayland",
                                  "WAYLAND_DISPLAY=" + weston.wayland()};
  if (native) {
    env.push_back("QT_QPA_PLATFORM=wayland");
    env.push_back("DISPLAY=");
  } else {
    // The monitor itself goes through Xwayland when the session has it and
    // the user chose no platform: this environment is the child's whole one,
    // so it names none.
    env.push_back("DISPLAY=" + weston.x11());
  }
  // The sanitizer build's rules (its suppressions of the system libraries'
  // leaks) hold for the monitor as for the suite.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  return env;
}
