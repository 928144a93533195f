#!/usr/bin/env bash
# Builds Corvane and runs it on the shipped demo board (boards/demo.json), with
# a state folder of its own (./out: the registry, the bus mutexes and the
# install directory with settings.dat), so no root rights are needed.
# Arguments go to corvane-report; without any it runs three cycles a second apart.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target corvane-report

mkdir -p out
board="$PWD/boards/demo.json"
program="$PWD/build/report/corvane-report"
if [ $# -eq 0 ]; then
  set -- --cycles 3 --interval 1
fi
cd out
CORVANE_ROOT="$PWD" CORVANE_BOARD="$board" exec "$program" "$@"
