// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

// Whether the window system tells a client where its windows are. A native
// Wayland client is never told: the compositor places its windows, and the
// toolkit reads 0,0 as their place after any move. A place read there is no
// place to remember.
bool PlatformReportsWindowPlace(const QString& platformName);
bool PlatformReportsWindowPlace();
