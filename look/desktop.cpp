// SPDX-License-Identifier: Apache-2.0
#include "look/desktop.h"

#include <QtGui/qguiapplication_platform.h>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

WindowHandle SavedParent = kNoWindow;
WindowHandle ProgmanWindow = kNoWindow;

namespace {

constexpr const char* kParentProperty = "corvaneParentWindow";
constexpr const char* kSkipTaskbarProperty = "corvaneSkipTaskbar";

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// The X11 connection the toolkit draws through, or null on other platforms.
xcb_connection_t* XConnection() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr) return nullptr;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Adds or removes one _NET_WM_STATE entry of a window. A window on the screen
// asks its window manager (the manager keeps the property then); one that is
// not gets the property itself, which the manager and the toolkit read when it
// is shown.
void SetNetWmState(QWidget& window, const char* state, bool on) {
  xcb_connection_t* c = XConnection();
  if (c == nullptr || !window.testAttribute(Qt::WA_WState_Created)) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_atom_t netWmState = Atom(c, "_NET_WM_STATE");
  const xcb_atom_t wanted = Atom(c, state);
  if (netWmState == XCB_ATOM_NONE || wanted == XCB_ATOM_NONE) return;
  if (window.isVisible()) {
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!geometry) return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = netWmState;
    event.data.data32[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    event.data.data32[1] = wanted;
    event.data.data32[3] = 1;  // from an application
    xcb_send_event(c, 0, geometry->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
  } else {
    std::vector<xcb_atom_t> states;
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, netWmState, XCB_ATOM_ATOM, 0, 64), nullptr));
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
      const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
      states.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    std::erase(states, wanted);
    if (on) states.push_back(wanted);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netWmState, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
  }
  xcb_flush(c);
}

bool HasNetWmState(QWidget& window, const char* state) {
  xcb_connection_t* c = XConnection();
  if (c == nullptr || !window.testAttribute(Qt::WA_WState_Created)) return false;
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_atom_t wanted = Atom(c, state);
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c, xcb_get_property(c, 0, id, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64), nullptr));
  if (!reply || reply->format != 32) return false;
  const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  return std::find(data, data + count, wanted) != data + count;
}

// Puts the taskbar state back each time the window is shown: before it is
// mapped, and once the window manager has mapped it (a window manager drops
// _NET_WM_STATE when it lets a window go, which may come after the next show).
class TaskbarKeeper : public QObject {
 public:
  explicit TaskbarKeeper(QWidget& window) : QObject(&window), window_(window) { Watch(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool skip = !HasTaskbarEntry(window_);
    if (watched == &window_ && (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)) {
      Watch();
      SetNetWmState(window_, "_NET_WM_STATE_SKIP_TASKBAR", skip);
    } else if (watched != &window_ && event->type() == QEvent::Expose && window_.isVisible() &&
               HasNetWmState(window_, "_NET_WM_STATE_SKIP_TASKBAR") != skip) {
      SetNetWmState(window_, "_NET_WM_STATE_SKIP_TASKBAR", skip);
    }
    return false;
  }

 private:
  void Watch() {
    window_.installEventFilter(this);
    if (QWindow* handle = window_.windowHandle(); handle != nullptr && handle != watched_) {
      handle->installEventFilter(this);
      watched_ = handle;
    }
  }

  QWidget& window_;
  QWindow* watched_ = nullptr;
};

// Applies new flags. Once the window exists on the screen it keeps its native
// window: the window system is told of the new flags in place (setWindowFlags
// would destroy it and make a new one, hidden).
void ApplyFlags(QWidget& window, Qt::WindowFlags flags) {
  if (window.windowFlags() == flags) return;
  if (window.testAttribute(Qt::WA_WState_Created) && window.windowHandle() != nullptr) {
    window.overrideWindowFlags(flags);
    window.windowHandle()->setFlags(flags);
    return;
  }
  const QPoint pos = window.pos();
  window.setWindowFlags(flags);
  window.move(pos);
}

}  // namespace

WindowHandle FindTopLevelWindow(std::string_view className, std::string_view title) {
  if (className == "Progman" && title == "Program Manager" && QGuiApplication::primaryScreen() != nullptr) {
    return kProgmanWindow;
  }
  return kNoWindow;
}

WindowHandle GetParentWindow(QWidget& window) {
  // Read from the widget, without creating its native window: one made now
  // would be made at the default size, before the window's own is set.
  return window.property(kParentProperty).value<qulonglong>();
}

void MarkMinimized(QWidget& window) {
  if (window.testAttribute(Qt::WA_WState_Created)) {
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
  } else {
    window.overrideWindowState(window.windowState() | Qt::WindowMinimized);
  }
}

void SetParentWindow(QWidget& window, WindowHandle parent) {
  const bool onDesktop = parent == kProgmanWindow;
  window.setProperty(kParentProperty, static_cast<qulonglong>(onDesktop ? kProgmanWindow : kNoWindow));
  ChangeWindowFlag(window, Qt::WindowStaysOnBottomHint, onDesktop);
}

void ChangeWindowFlag(QWidget& window, Qt::WindowType flag, bool on) {
  Qt::WindowFlags flags = window.windowFlags();
  flags.setFlag(flag, on);
  ApplyFlags(window, flags);
  // A window on the screen asks the window manager itself: the toolkit only
  // writes the state that a window manager reads when it maps a window.
  if (window.isVisible()) {
    if (flag == Qt::WindowStaysOnTopHint) SetNetWmState(window, "_NET_WM_STATE_ABOVE", on);
    if (flag == Qt::WindowStaysOnBottomHint) SetNetWmState(window, "_NET_WM_STATE_BELOW", on);
  }
}

void SetTaskbarEntry(QWidget& window, bool shown) {
  if (window.property(kSkipTaskbarProperty).isNull()) new TaskbarKeeper(window);
  window.setProperty(kSkipTaskbarProperty, !shown);
  if (XConnection() != nullptr) {
    // X11 says it outright; the window stays what it is (a utility window may
    // still be listed by the panel).
    SetNetWmState(window, "_NET_WM_STATE_SKIP_TASKBAR", !shown);
    return;
  }
  // Elsewhere a tool window is the nearest there is.
  const Qt::WindowFlags flags = window.windowFlags();
  ApplyFlags(window, (flags & ~Qt::WindowType_Mask) | (shown ? Qt::Window : Qt::Tool));
}

bool HasTaskbarEntry(const QWidget& window) {
  return !window.property(kSkipTaskbarProperty).toBool();
}

QPoint KeepInside(const QRect& area, const QRect& window) {
  // The top-left corner last, so a window larger than the area shows its title bar.
  const int x = std::max(area.left(), std::min(window.left(), area.right() + 1 - window.width()));
  const int y = std::max(area.top(), std::min(window.top(), area.bottom() + 1 - window.height()));
  return {x, y};
}

QPoint OnScreenPosition(const QWidget& window, const QPoint& wanted) {
  const QScreen* screen = QGuiApplication::screenAt(wanted);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return wanted;
  return KeepInside(screen->availableGeometry(), QRect(wanted, window.size()));
}
