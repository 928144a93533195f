// SPDX-License-Identifier: Apache-2.0
#include "tests/support/session_bus.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/support/x_display.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

bool SessionBus::Start(const std::string& folder) {
  const std::string daemon = InstalledProgram("dbus-daemon");
  if (daemon.empty() || InstalledProgram("dbus-send").empty()) return false;
  folder_ = folder;
  const std::string socket = folder + "/bus";
  address_ = "unix:path=" + socket;
  daemon_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{daemon, "--session", "--nofork", "--nopidfile", "--address=" + address_},
      std::vector<std::string>{}, folder);
  return WaitFor(10000, [&] {
    return ::access(socket.c_str(), F_OK) == 0 &&
           !Send({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"})
                .empty();
  });
}

std::string SessionBus::Send(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{InstalledProgram("dbus-send"), "--bus=" + address_, "--print-reply",
                                "--reply-timeout=5000"};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string out = "dbus-send.out";
  ChildProcess send(argv, {}, folder_, ChildOptions{false, out, {}, -1});
  const int status = send.Wait(10000);
  if (status != 0) return {};
  return ReadAll(folder_ + "/" + out);
}

bool SessionBus::HostRegistered() const {
  const std::string reply =
      Send({"--dest=org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
            "org.freedesktop.DBus.Properties.Get", "string:org.kde.StatusNotifierWatcher",
            "string:IsStatusNotifierHostRegistered"});
  return reply.find("boolean true") != std::string::npos;
}

std::string SessionBus::ItemOf(int pid) const {
  const std::string reply =
      Send({"--dest=org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
            "org.freedesktop.DBus.Properties.Get", "string:org.kde.StatusNotifierWatcher",
            "string:RegisteredStatusNotifierItems"});
  std::istringstream lines(reply);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find("string \"");
    if (open == std::string::npos) continue;
    const std::size_t begin = open + 8;
    const std::string item = line.substr(begin, line.rfind('"') - begin);
    // A unique name (":1.4") or a well-known one: the bus knows whose it is.
    const std::string owner =
        Send({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
              "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + item.substr(0, item.find('/'))});
    if (owner.find("uint32 " + std::to_string(pid) + "\n") != std::string::npos) return item;
  }
  return {};
}

bool SessionBus::Activate(const std::string& item) const {
  const std::size_t slash = item.find('/');
  const std::string service = item.substr(0, slash);
  const std::string path = slash == std::string::npos ? "/StatusNotifierItem" : item.substr(slash);
  return !Send({"--dest=" + service, path, "org.kde.StatusNotifierItem.Activate", "int32:0", "int32:0"})
              .empty();
}

std::vector<std::string> WithEnvironment(std::vector<std::string> env,
                                         const std::vector<std::string>& changes) {
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('=') + 1);
    bool replaced = false;
    for (std::string& entry : env) {
      if (entry.compare(0, name.size(), name) == 0) {
        entry = change;
        replaced = true;
      }
    }
    if (!replaced) env.push_back(change);
  }
  return env;
}

std::unique_ptr<ChildProcess> StartSniHost(const std::string& display, const std::string& home,
                                           const SessionBus& bus) {
  const std::string panel = InstalledProgram("lxqt-panel");
  if (panel.empty()) return nullptr;
  const std::string config = home + "/sni-panel.conf";
  std::ofstream(config) << "panels=panel1\n\n"
                           "[panel1]\nplugins=taskbar,statusnotifier\nposition=Bottom\ndesktop=0\n\n"
                           "[taskbar]\ntype=taskbar\n\n"
                           "[statusnotifier]\ntype=statusnotifier\nalignment=Right\n";
  return std::make_unique<ChildProcess>(
      std::vector<std::string>{panel, "--config", config},
      std::vector<std::string>{"DISPLAY=" + display, "HOME=" + home, "XDG_RUNTIME_DIR=" + home,
                               "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=" + bus.address()},
      home);
}
