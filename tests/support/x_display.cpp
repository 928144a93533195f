// SPDX-License-Identifier: Apache-2.0
#include "tests/support/x_display.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

struct Disconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

xcb_atom_t Atom(xcb_connection_t* c, const std::string& name) {
  Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
  return atom ? atom->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

bool HasPid(xcb_connection_t* c, xcb_window_t window, xcb_atom_t pidAtom, pid_t pid) {
  Reply<xcb_get_property_reply_t> prop(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
  if (!prop || xcb_get_property_value_length(prop.get()) != 4) return false;
  std::uint32_t owner = 0;
  std::memcpy(&owner, xcb_get_property_value(prop.get()), 4);
  return static_cast<pid_t>(owner) == pid;
}

bool IsPanel(xcb_connection_t* c, xcb_window_t window) {
  Reply<xcb_get_property_reply_t> prop(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 16), nullptr));
  if (!prop) return false;
  const int length = xcb_get_property_value_length(prop.get());
  const char* value = static_cast<const char*>(xcb_get_property_value(prop.get()));
  return length >= 6 && std::memcmp(value, "tint2", 6) == 0;
}

// Walks the window tree below window, counting the process's windows inside a panel.
int CountDocked(xcb_connection_t* c, xcb_window_t window, bool inPanel, xcb_atom_t pidAtom, pid_t pid) {
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
  if (!tree) return 0;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  int docked = 0;
  for (int i = 0; i < count; ++i) {
    const xcb_window_t child = children[i];
    if (inPanel && HasPid(c, child, pidAtom, pid)) ++docked;
    docked += CountDocked(c, child, inPanel || IsPanel(c, child), pidAtom, pid);
  }
  return docked;
}

// A window a window manager manages has a class; the toolkit's helper windows
// may carry the program's name without one. A tray icon's window has both, but
// it asks for no more than an icon's size.
bool IsTopLevel(xcb_connection_t* c, xcb_window_t window) {
  Reply<xcb_get_property_reply_t> prop(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 16), nullptr));
  if (!prop || xcb_get_property_value_length(prop.get()) == 0) return false;
  Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  constexpr int kLargestIcon = 64;
  return geometry && geometry->width > kLargestIcon;
}

bool HasName(xcb_connection_t* c, xcb_window_t window, const std::string& title) {
  Reply<xcb_get_property_reply_t> prop(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr));
  if (!prop) return false;
  const char* value = static_cast<const char*>(xcb_get_property_value(prop.get()));
  return std::string(value, static_cast<std::size_t>(xcb_get_property_value_length(prop.get()))) == title;
}

// The window below window with the process's pid and that name, or XCB_NONE.
xcb_window_t FindWindow(xcb_connection_t* c, xcb_window_t window, xcb_atom_t pidAtom, pid_t pid,
                        const std::string& title) {
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
  if (!tree) return XCB_NONE;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    if (HasPid(c, children[i], pidAtom, pid) && HasName(c, children[i], title) && IsTopLevel(c, children[i]))
      return children[i];
    const xcb_window_t found = FindWindow(c, children[i], pidAtom, pid, title);
    if (found != XCB_NONE) return found;
  }
  return XCB_NONE;
}

}  // namespace

std::string InstalledProgram(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

bool XvfbDisplay::Start(const std::string& folder) {
  const std::string xvfb = InstalledProgram("Xvfb");
  if (xvfb.empty()) return false;
  int fds[2];
  if (::pipe(fds) != 0) return false;
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp", "-noreset"},
      std::vector<std::string>{}, folder, fds[1]);
  ::close(fds[1]);
  // Xvfb writes its display number once it accepts clients. -noreset: the
  // server would otherwise reset whenever its last client leaves (a short
  // check of the tray), and a window manager or panel connecting during the
  // reset fails.
  std::string number;
  char c = 0;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) return false;
  name_ = ":" + number;
  return true;
}

std::vector<std::string> QtProgramEnvironment(const std::string& display, const std::string& home) {
  return {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb",
          "WAYLAND_DISPLAY=",   "DBUS_SESSION_BUS_ADDRESS=disabled:",
          "HOME=" + home,       "XDG_RUNTIME_DIR=" + home};
}

std::unique_ptr<ChildProcess> StartWindowManager(const std::string& display, const std::string& home) {
  const std::string openbox = InstalledProgram("openbox");
  if (openbox.empty()) return nullptr;
  return std::make_unique<ChildProcess>(
      std::vector<std::string>{openbox},
      std::vector<std::string>{"DISPLAY=" + display, "HOME=" + home, "DBUS_SESSION_BUS_ADDRESS=disabled:"},
      home);
}

std::unique_ptr<ChildProcess> StartTrayHost(const std::string& display, const std::string& home) {
  const std::string tint2 = InstalledProgram("tint2");
  if (tint2.empty()) return nullptr;
  return std::make_unique<ChildProcess>(
      std::vector<std::string>{tint2, "-c", "/etc/xdg/tint2/tint2rc"},
      std::vector<std::string>{"DISPLAY=" + display, "HOME=" + home, "DBUS_SESSION_BUS_ADDRESS=disabled:"},
      home);
}

bool TrayOwned(const std::string& display) {
  int screen = 0;
  std::unique_ptr<xcb_connection_t, Disconnect> c(xcb_connect(display.c_str(), &screen));
  if (xcb_connection_has_error(c.get()) != 0) return false;
  const xcb_atom_t selection = Atom(c.get(), "_NET_SYSTEM_TRAY_S" + std::to_string(screen));
  Reply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(c.get(), xcb_get_selection_owner(c.get(), selection), nullptr));
  return owner && owner->owner != XCB_NONE;
}

bool WaitFor(int timeoutMs, const std::function<bool()>& predicate) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!predicate()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

int DockedWindows(const std::string& display, pid_t pid) {
  int screen = 0;
  std::unique_ptr<xcb_connection_t, Disconnect> c(xcb_connect(display.c_str(), &screen));
  if (xcb_connection_has_error(c.get()) != 0) return 0;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
  for (int i = 0; i < screen && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return 0;
  const xcb_window_t root = screens.data->root;
  return CountDocked(c.get(), root, false, Atom(c.get(), "_NET_WM_PID"), pid);
}

ClientWindow FindClientWindow(const std::string& display, pid_t pid, const std::string& title) {
  ClientWindow out;
  int screen = 0;
  std::unique_ptr<xcb_connection_t, Disconnect> c(xcb_connect(display.c_str(), &screen));
  if (xcb_connection_has_error(c.get()) != 0) return out;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
  for (int i = 0; i < screen && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return out;
  const xcb_window_t window =
      FindWindow(c.get(), screens.data->root, Atom(c.get(), "_NET_WM_PID"), pid, title);
  if (window == XCB_NONE) return out;
  out.found = true;
  Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(c.get(), xcb_get_window_attributes(c.get(), window), nullptr));
  out.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  Reply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), window), nullptr));
  Reply<xcb_translate_coordinates_reply_t> onRoot(xcb_translate_coordinates_reply(
      c.get(), xcb_translate_coordinates(c.get(), window, screens.data->root, 0, 0), nullptr));
  if (geometry) {
    out.width = geometry->width;
    out.height = geometry->height;
  }
  if (onRoot) {
    out.x = onRoot->dst_x;
    out.y = onRoot->dst_y;
  }
  const xcb_atom_t wmState = Atom(c.get(), "WM_STATE");
  Reply<xcb_get_property_reply_t> state(
      xcb_get_property_reply(c.get(), xcb_get_property(c.get(), 0, window, wmState, wmState, 0, 2), nullptr));
  constexpr std::uint32_t kIconicState = 3;
  if (state && xcb_get_property_value_length(state.get()) >= 4) {
    std::uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(state.get()), 4);
    out.iconic = value == kIconicState;
  }
  const xcb_atom_t skip = Atom(c.get(), "_NET_WM_STATE_SKIP_TASKBAR");
  Reply<xcb_get_property_reply_t> net(xcb_get_property_reply(
      c.get(), xcb_get_property(c.get(), 0, window, Atom(c.get(), "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 32),
      nullptr));
  if (net) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(net.get()));
    const int count = xcb_get_property_value_length(net.get()) / 4;
    for (int i = 0; i < count; ++i) out.skipTaskbar = out.skipTaskbar || atoms[i] == skip;
  }
  return out;
}
