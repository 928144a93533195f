// SPDX-License-Identifier: Apache-2.0
#pragma once

// What the monitor says when it has no row to show: no chip was found (or
// none is bound) and no disk is shown. It names what to do, so that a first
// start before the sensor drivers are loaded explains itself. ASCII.

// The main window's panel: paragraphs separated by "\n", wrapped to the panel.
extern const char* const kNoSensorText;
// The tray icon's tooltip, one line.
extern const char* const kNoSensorTrayLine;
