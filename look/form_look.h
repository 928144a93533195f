// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QFont>
#include <QStringList>

class QFontMetrics;
class QWidget;

// What the monitor's own windows share: the dialog font ("MS Sans Serif" at
// 8 pt, else a font with the same metrics), black text on the form grey, and
// the place in the middle of the desktop.
QFont FormFont();
// Font, grey background and black text for a top-level window.
void ApplyFormLook(QWidget& window);
// Moves a window to the middle of the primary screen (where there is one).
void CenterOnDesktop(QWidget& window);
// The width of the widest of the lines in that font: what a text block that
// neither wraps nor scrolls needs to show them whole.
int WidestLine(const QFontMetrics& metrics, const QStringList& lines);
