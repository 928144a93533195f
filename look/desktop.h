// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <string_view>

// A stand-in for the desktop window functions the monitor's window modes are
// built on. The one top-level window it knows is the desktop's program
// manager ("Progman", "Program Manager"); a window whose parent it is lives on
// the desktop, beneath every normal window. Windows are named by handles,
// 0 meaning none.
using WindowHandle = std::uintptr_t;
inline constexpr WindowHandle kNoWindow = 0;
inline constexpr WindowHandle kProgmanWindow = 1;

// The main window's parent at creation, and the desktop's program manager
// while the main window lives on the desktop.
extern WindowHandle SavedParent;
extern WindowHandle ProgmanWindow;

// The top-level window of the given class and title, or kNoWindow. The
// program manager exists while the desktop has a screen.
WindowHandle FindTopLevelWindow(std::string_view className, std::string_view title);

// The parent of a top-level widget's native window.
WindowHandle GetParentWindow(QWidget& window);

// Adds the minimized state to a top-level widget. One whose native window is
// not made yet only records it for its first showing: made now, the native
// window would take the default size, and the X11 platform maps a window as
// soon as its minimized state is taken off, before its own size is set.
void MarkMinimized(QWidget& window);

// Makes parent the window's parent: kProgmanWindow puts it on the desktop
// below all others, kNoWindow makes it a free top-level window again.
void SetParentWindow(QWidget& window, WindowHandle parent);

// Changes one window flag of a top-level widget, keeping its place and
// visibility; a window already on the screen keeps its native window.
void ChangeWindowFlag(QWidget& window, Qt::WindowType flag, bool on);

// Shows or hides a top-level widget's taskbar entry: on X11 through the
// window's _NET_WM_STATE_SKIP_TASKBAR, kept each time the window is shown;
// elsewhere a tool window stands in.
void SetTaskbarEntry(QWidget& window, bool shown);
bool HasTaskbarEntry(const QWidget& window);

// Where a window of window's size and place is moved to lie inside area,
// as far as it fits (its top-left corner first).
QPoint KeepInside(const QRect& area, const QRect& window);
// Where to show a window wanted at a place so that it lies in the available
// area (without panels) of the screen at that place, or else the primary one.
QPoint OnScreenPosition(const QWidget& window, const QPoint& wanted);
