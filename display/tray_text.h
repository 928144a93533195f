// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

// What ShowTray puts into the tray: the tooltip listing the bound motherboard
// temperatures, and either the application's icon or a number to draw.

struct TrayPlan {
  std::string tooltip;  // Windows-1252
  bool appIcon = true;  // no number: show the application's icon
  std::string text;     // the number to draw, decimal
  int fontSize = 0;     // points
  int x = 0;
  int y = 0;
};

// ntFamily picks the tooltip separator: CR LF on the NT family, three spaces on 9x.
// With nothing found (NoSensorFound, and no disk still to come) the tooltip is kNoSensorTrayLine.
TrayPlan ComputeTrayPlan(bool ntFamily, bool nothingFound);
