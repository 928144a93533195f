// SPDX-License-Identifier: Apache-2.0
#include "corvane/window_place.h"

#include <QGuiApplication>

bool PlatformReportsWindowPlace(const QString& platformName) {
  // "wayland", "wayland-egl", "wayland-brcm" and the like.
  return !platformName.startsWith("wayland");
}

bool PlatformReportsWindowPlace() {
  return PlatformReportsWindowPlace(QGuiApplication::platformName());
}
