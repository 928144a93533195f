// SPDX-License-Identifier: Apache-2.0
// The baseline for the monitor at rest: a bare Qt window that shows itself and
// runs two timers doing nothing, a 1-second one and a 5-second one, as the
// monitor's position and sensor timers tick. What it costs is what any Qt
// program with a window pays on the same display.

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Bare Qt window");
  window.resize(180, 420);
  window.show();
  QTimer position;
  QTimer sensor;
  int ticks = 0;
  QObject::connect(&position, &QTimer::timeout, [&ticks] { ++ticks; });
  QObject::connect(&sensor, &QTimer::timeout, [&ticks] { ++ticks; });
  // The same whole-second timer type as the monitor's periodic timers, so
  // the two ticks share their wake-ups there as here.
  position.setTimerType(Qt::VeryCoarseTimer);
  sensor.setTimerType(Qt::VeryCoarseTimer);
  position.start(1000);
  sensor.start(5000);
  return QApplication::exec();
}
