// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>

// The tray picture: a number written in "Arial" on a transparent icon, laid
// out for 16 x 16 pixels and drawn anew, not scaled, at whatever size the
// panel asks for, with an outline that sets the chosen colour off from any panel.

inline constexpr int kTrayIconSize = 16;

// The sizes panels commonly ask for; any other is drawn as well.
QList<QSize> TrayIconSizes();

// The outline's colour: black round a light colour, white round a dark one.
QColor TrayOutlineColor(const QColor& color);

// The text with its top-left corner at (x, y) in a font of the given point
// size, places and size meant for a 16 x 16 icon, drawn on a transparent
// image of pixels x pixels. The digits are pixels of the colour itself,
// outlined; up to 31 pixels their edges are not smoothed.
QImage RenderTrayDigits(const QString& text, int pointSize, int x, int y, const QColor& color, int pixels);

// The icon: each size (and device pixel ratio) asked for is drawn at that size.
QIcon MakeTrayIcon(const QString& text, int pointSize, int x, int y, const QColor& color);
