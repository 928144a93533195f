// SPDX-License-Identifier: Apache-2.0
#pragma once

// Width of the main window in pixels; SetDefaults makes it 170.
extern int MainWindowWidth;

// First-run values of every defaulted field of Param (and the fan duties).
void SetDefaults();
// The subset that "Reset to default" restores; Param itself, not saved.
void ResetDefaults();
// AlarmActive := 0 in all 27 slots.
void ClearAlarmLatches();
