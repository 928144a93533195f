#pragma once

#include <QIcon>
#include <QPixmap>

// The options dialog's pictures, drawn in code: the nine 16 x 16 icons of the
// tree, the glyphs of "OK" and "Cancel", and the warning sign of the fan-control
// warning.

// Icon `index` (0 .. 8) of the tree's image list; 4 belongs to no node.
QPixmap TreeImage(int index);

QIcon OkGlyph();
QIcon CancelGlyph();
QPixmap WarningPicture();
