// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QIcon>
#include <QPixmap>

// The options dialog's pictures, drawn in code: the nine 16 x 16 icons of the
// tree, the glyphs of "OK" and "Cancel", and the warning sign of the fan-control
// warning.

// Icon `index` (0 .. 8) of the tree's image list; 4 belongs to no node.
// pixels is the size drawn (16 is the icon itself; larger for dense screens).
QPixmap TreeImage(int index, int pixels = 16);
// The same icon drawn at 16, 32 and 48 pixels.
QIcon TreeIcon(int index);

QIcon OkGlyph();
QIcon CancelGlyph();
// The 32 x 32 sign drawn for a device pixel ratio.
QPixmap WarningPicture(qreal ratio = 1);
