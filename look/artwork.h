// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <cstdint>

// The program's pictures, drawn in code at start: the application icon, the
// 16 x 16 row pictures, the panel headings and the menu icons.

// Window and panel background (red, green and blue 203 each).
inline const QColor kFormGrey(203, 203, 203);

// A colour stored as 0x00BBGGRR.
QColor ColorFromBgr(std::uint32_t bgr);

// Pictures of a size in logical pixels drawn for a device pixel ratio: a ratio
// of 2 gives twice the pixels each way, drawn at that size, not scaled up.
QPixmap AppPicture(int size, qreal ratio = 1);
QIcon AppIcon();

enum class RowPictureKind { kProcessor, kBoard, kCase, kDisk, kFan, kVoltage };
QPixmap RowPicture(RowPictureKind kind, qreal ratio = 1);

// Serif capitals on the panel colour, underlined, in a picture of the given size.
QPixmap HeadingPicture(const QString& text, int width, int height, qreal ratio = 1);

enum class MenuIconKind { kRestore, kMinimize, kSettings, kAbout, kInstallService, kUninstallService, kExit };
QIcon MenuIcon(MenuIconKind kind);
