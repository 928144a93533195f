#!/usr/bin/env bash
# The whole test run on a fresh Debian machine: packages, then the suite twice,
# once in a normal build and once with AddressSanitizer and
# UndefinedBehaviorSanitizer, where any report fails the run; between them the
# Debian package is built from the normal build and checked, and its programs
# run on Debian's kernel under QEMU against the kernel's own drivers; last
# every fuzz target on its seeds and for a few seconds more.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

echo "== Layers"
# Seconds, before any build: an include against the folders' order fails here.
python3 scripts/check_layers.py

jobs=$(nproc)

echo "== Normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Debian package"
scripts/check_package.sh build

echo "== A real Linux kernel"
scripts/vm-test.sh build

echo "== Sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
# No strict_string_checks: libxkbcommon-x11, which every Qt program on a real X
# server loads, hands strndup a bounded string without a NUL, and the strict
# check stops the program there although no byte past the bound is read.
ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== Fuzz targets"
scripts/fuzz.sh 5
