#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

#include <cstdint>

// The tray picture: a number written in "Arial" into a transparent 16 x 16
// icon, its pixels fully opaque or fully transparent as a monochrome mask
// makes them.

inline constexpr int kTrayIconSize = 16;

// The text with its top-left corner at (x, y) in a font of the given point
// size, on a transparent icon of 16 x 16 logical pixels rendered at the given
// scale. Scale 1 is the icon itself; larger scales keep the same places for
// high-density panels.
QImage RenderTrayDigits(const QString& text, int pointSize, int x, int y, const QColor& color, int scale);

// The icon with its 16 x 16 image and sharper renderings for larger panels.
QIcon MakeTrayIcon(const QString& text, int pointSize, int x, int y, const QColor& color);
