#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The whole test run on a fresh Debian machine: packages, the folders' order,
# then the suite twice, once in a normal build and once in a clang build with
# AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails the
# run. Between them the Debian package is built from the normal build and
# checked, and its programs run on Debian's kernel under QEMU against the
# kernel's own drivers while the sanitizer build compiles. The sanitizer build
# also links the fuzz targets: last each runs on its seeds and for a few
# seconds more. Each step says how long it took, and the end sums them up.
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

step "Normal build"
# The benchmarks are not built here: nothing here runs them (the README's
# benchmark commands build them in a build folder of their own choosing).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BENCH=OFF >/dev/null
cmake --build build -j "$jobs"

step "Normal suite"
ctest --test-dir build --output-on-failure -j "$jobs"

step "Debian package"
scripts/check_package.sh build

step "Real Linux kernel, beside the sanitizer build"
# The guest mostly waits (boot, devices, the package's scripts): the sanitizer
# build uses the machine meanwhile. Its output is shown once both are done.
vm_log=build/vm-test.log
scripts/vm-test.sh build >"$vm_log" 2>&1 &
vm_pid=$!
CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_FUZZ=ON \
  >/dev/null
build_status=0
cmake --build build-asan -j "$jobs" --target all fuzzers || build_status=$?
vm_status=0
wait "$vm_pid" || vm_status=$?
cat "$vm_log"
[ "$vm_status" -eq 0 ] || { echo "the real-kernel checks failed" >&2; exit "$vm_status"; }
[ "$build_status" -eq 0 ] || { echo "the sanitizer build failed" >&2; exit "$build_status"; }

step "Sanitizer suite"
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
