#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The whole test run on a fresh Debian machine: packages, the folders' order;
# the programs as the package ships them (a gcc build without the tests), the
# Debian package built from them and checked, and its programs on Debian's
# kernel under QEMU against the kernel's own drivers; beside all that, one
# clang build with AddressSanitizer and UndefinedBehaviorSanitizer of
# everything else, in which the whole suite runs (any report fails the run)
# and which also links the fuzz targets: each runs on its seeds and for a few
# seconds more, after the suite. Each step says how long it took, and the end
# sums them up.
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
    times+=("$(printf '%-56s %5d s' "$step_name" $((SECONDS - step_start)))")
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

# Steps that run beside others write to a log, shown when they are done; a run
# that stops early leaves none of them running.
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT

step "Programs build, the sanitizer build starting beside it"
# The sanitizer build (clang) runs at the lowest priority from here on: it
# takes what the programs build, the package check and the guest leave of the
# machine, and they go at the speed they would alone. Line tables are all a
# sanitizer's report needs (file and line of each frame); lld links the 50
# programs in a fraction of ld's time.
mkdir -p build-asan
asan_log=build-asan/build.log
(
  CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCORVANE_SANITIZE=ON -DCORVANE_FUZZ=ON >/dev/null
  exec nice -n 19 ninja -C build-asan -j "$jobs" all fuzzers
) >"$asan_log" 2>&1 &
asan_pid=$!
# The programs as the package ships them (gcc, optimised, hardened), without
# the tests: the suite runs in the sanitizer build.
# The package strips its programs, so this build makes no debug information.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF >/dev/null
cmake --build build-package -j "$jobs"

step "Debian package"
scripts/check_package.sh build-package

step "Real Linux kernel, the sanitizer build ending beside it"
# The guest mostly waits (boot, devices, the package's scripts) and takes one
# core when it works.
vm_log=build-package/vm-test.log
scripts/vm-test.sh build-package >"$vm_log" 2>&1 &
vm_pid=$!
build_status=0
wait "$asan_pid" || build_status=$?
vm_status=0
wait "$vm_pid" || vm_status=$?
cat "$asan_log" "$vm_log"
[ "$vm_status" -eq 0 ] || { echo "the real-kernel checks failed" >&2; exit "$vm_status"; }
[ "$build_status" -eq 0 ] || { echo "the sanitizer build failed" >&2; exit "$build_status"; }

step "Suite, with the sanitizers"
# Most tests wait (for X servers, child processes, sockets): twice as many run
# at once as there are cores.
# No strict_string_checks: libxkbcommon-x11, which every Qt program on a real X
# server loads, hands strndup a bounded string without a NUL, and the strict
# check stops the program there although no byte past the bound is read.
ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" \
  ctest --test-dir build-asan --output-on-failure -j "$((2 * jobs))"

step "Fuzz targets"
# Alone, not beside the suite: a fuzz target's seconds are worth only the
# executions they hold, and beside the suite's tests a target gets a few dozen
# instead of hundreds to thousands.
CORVANE_FUZZ_BUILD=build-asan scripts/fuzz.sh 5

step ""
echo "== Times"
printf '%s\n' "${times[@]}"
printf '%-56s %5d s\n' "All" $((SECONDS - run_start))
