#include "look/desktop.h"

#include <QGuiApplication>
#include <QScreen>

WindowHandle SavedParent = kNoWindow;
WindowHandle ProgmanWindow = kNoWindow;

namespace {

constexpr const char* kParentProperty = "corvaneParentWindow";

// Applies new flags; setWindowFlags hides a window, so it comes back where it was.
void ApplyFlags(QWidget& window, Qt::WindowFlags flags) {
  if (window.windowFlags() == flags) return;
  const bool visible = window.isVisible();
  const QPoint pos = window.pos();
  window.setWindowFlags(flags);
  window.move(pos);
  if (visible) window.show();
}

}  // namespace

WindowHandle FindTopLevelWindow(std::string_view className, std::string_view title) {
  if (className == "Progman" && title == "Program Manager" && QGuiApplication::primaryScreen() != nullptr) {
    return kProgmanWindow;
  }
  return kNoWindow;
}

WindowHandle GetParentWindow(QWidget& window) {
  window.winId();
  return window.property(kParentProperty).value<qulonglong>();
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
}

void SetTaskbarEntry(QWidget& window, bool shown) {
  const Qt::WindowFlags flags = window.windowFlags();
  const Qt::WindowFlags type = shown ? Qt::Window : Qt::Tool;
  ApplyFlags(window, (flags & ~Qt::WindowType_Mask) | type);
}

bool HasTaskbarEntry(const QWidget& window) {
  return (window.windowFlags() & Qt::WindowType_Mask) != Qt::Tool;
}
