// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

class QWidget;

// What is wrong with the layout of a window's visible controls, as texts: a
// control that leaves its parent or its group box's inside (the frame and the
// title), two controls of one parent that overlap, a caption wider than its
// control, or a text block that neither wraps nor scrolls and cuts a line.
// Geometries only; nothing is drawn.
std::vector<std::string> LayoutFaults(const QWidget& window);
