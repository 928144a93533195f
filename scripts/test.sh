#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The whole test run on a fresh Debian machine: packages, the folders' order;
# the programs as the package ships them (a gcc build without the tests), the
# Debian package built from them and checked, and its programs on Debian's
# kernel under QEMU against the kernel's own drivers; meanwhile one clang build
# with AddressSanitizer and UndefinedBehaviorSanitizer of everything else, in
# which the whole suite runs (any report fails the run) and which also links
# the fuzz targets: last each runs on its seeds and for a few seconds more.
# Each step says how long it took, and the end sums them up.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
run_start=$SECONDS
step_name=""
step_start=$SECONDS
times=()

# Ends the running step (its time noted) and begins the next one.
step() {
  if [ -n "$step_name" ]; then
    times+=("$(printf '%-44s %5d s' "$step_name" $((SECONDS - step_start)))")
  fi
  step_name=$1
  step_start=$SECONDS
  [ -n "$step_name" ] && echo "== $step_name"
  return 0
}

step "Setup"
scripts/setup.sh

step "Layers"
# Seconds, before any build: an include against the folders' order fails here.
python3 scripts/check_layers.py

step "Programs build"
# The programs as the package ships them (gcc, optimised, hardened), without
# the tests: the suite runs in the sanitizer build below.
# The package strips its programs, so this build makes no debug information.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF >/dev/null
cmake --build build-package -j "$jobs"

step "Debian package"
scripts/check_package.sh build-package

step "Real Linux kernel, beside the sanitizer build"
# The guest mostly waits (boot, devices, the package's scripts): the sanitizer
# build uses the machine meanwhile. Its output is shown once both are done.
vm_log=build-package/vm-test.log
scripts/vm-test.sh build-package >"$vm_log" 2>&1 &
vm_pid=$!
# Line tables are all a sanitizer's report needs (file and line of each
# frame); lld links the 50 programs in a fraction of ld's time.
CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCORVANE_SANITIZE=ON -DCORVANE_FUZZ=ON >/dev/null
build_status=0
cmake --build build-asan -j "$jobs" --target all fuzzers || build_status=$?
vm_status=0
wait "$vm_pid" || vm_status=$?
cat "$vm_log"
[ "$vm_status" -eq 0 ] || { echo "the real-kernel checks failed" >&2; exit "$vm_status"; }
[ "$build_status" -eq 0 ] || { echo "the sanitizer build failed" >&2; exit "$build_status"; }

step "Suite, with the sanitizers"
# No strict_string_checks: libxkbcommon-x11, which every Qt program on a real X
# server loads, hands strndup a bounded string without a NUL, and the strict
# check stops the program there although no byte past the bound is read.
ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

step "Fuzz targets"
CORVANE_FUZZ_BUILD=build-asan scripts/fuzz.sh 5

step ""
echo "== Times"
printf '%s\n' "${times[@]}"
printf '%-44s %5d s\n' "All" $((SECONDS - run_start))
