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

QPixmap AppPicture(int size);
QIcon AppIcon();

enum class RowPictureKind { kProcessor, kBoard, kCase, kDisk, kFan, kVoltage };
QPixmap RowPicture(RowPictureKind kind);

// Serif capitals on the panel colour, underlined, in a picture of the given size.
QPixmap HeadingPicture(const QString& text, int width, int height);

enum class MenuIconKind { kRestore, kMinimize, kSettings, kAbout, kInstallService, kUninstallService, kExit };
QIcon MenuIcon(MenuIconKind kind);
