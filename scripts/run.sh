#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds Corvane and starts the monitor on the shipped demo board
# (boards/demo.json: a W83627HF whose fans follow fan control, and an LM75),
# or, with the first argument "desktop", on a current desktop
# (boards/desktop.json: k10temp, an NCT6798D and more, all read through the
# kernel's hwmon devices, which the emulator lays out in out/sysfs),
# with a state folder of its own (./out: the registry, the bus mutexes and the
# install directory with settings.dat), so no root rights are needed.
#
# With a display (DISPLAY or WAYLAND_DISPLAY set) the monitor simply runs.
# Without one it runs for a few seconds under Xvfb, saves a picture of its
# main window to out/corvane-window.png and one of its history graph to
# out/corvane-history.png, and prints the corvane-report text of
# the same board beside it; arguments go to corvane-report (without any: one
# cycle).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target corvane corvane-report

board=demo
if [ "${1:-}" = desktop ]; then
  board=desktop
  shift
fi

mkdir -p out
export CORVANE_BOARD="$PWD/boards/$board.json"
# The desktop's sysfs tree, laid out anew on each run (the monitor and the
# report then share it: the report sees the pwm values the monitor wrote).
rm -rf out/sysfs
export CORVANE_SYSFS="$PWD/out/sysfs"
monitor="$PWD/build/corvane/corvane"
report="$PWD/build/report/corvane-report"
cd out
export CORVANE_ROOT="$PWD"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$monitor"
fi

shot="$PWD/corvane-window.png"
history="$PWD/corvane-history.png"
rm -f "$shot" "$history" corvane-options*.png corvane-tray*.png corvane-window-2x.png
echo "No display: the monitor runs under Xvfb for a few seconds."
# The monitor saves its pictures 2.5 s and 3.5 s after start; then SIGTERM closes it as "Exit" does.
CORVANE_SCREENSHOT="$shot" CORVANE_SCREENSHOT_HISTORY="$history" xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  "$1" & pid=$!
  i=0
  while { [ ! -s "$2" ] || [ ! -s "$3" ]; } && [ $i -lt 100 ] && kill -0 $pid 2>/dev/null; do
    sleep 0.1; i=$((i + 1))
  done
  kill -TERM $pid 2>/dev/null || true
  wait $pid
' run "$monitor" "$shot" "$history"

# The options dialog and the tray icon, at the ordinary density and at twice it
# (the README's pictures), then the main window at twice the density.
for scale in 1 2; do
  suffix=""; [ "$scale" = 2 ] && suffix="-2x"
  main2x=""; [ "$scale" = 2 ] && main2x="$PWD/corvane-window-2x.png"
  QT_SCALE_FACTOR=$scale CORVANE_SCREENSHOT="$main2x" CORVANE_SCREENSHOT_OPTIONS="$PWD/corvane-options$suffix.png" \
    CORVANE_SCREENSHOT_TRAY="$PWD/corvane-tray$suffix.png" xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    "$1" & pid=$!
    sleep 4
    kill -TERM $pid 2>/dev/null || true
    wait $pid
  ' run "$monitor" || true
done
echo "Pictures of the options dialog and the tray icon: $PWD/corvane-options*.png, $PWD/corvane-tray*.png"

if [ -s "$shot" ]; then
  echo "Picture of the main window: $shot"
else
  echo "No picture of the main window was saved." >&2
fi
if [ -s "$history" ]; then
  echo "Picture of the history graph: $history"
else
  echo "No picture of the history graph was saved." >&2
fi
echo
exec "$report" "$@"
