#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer included) and runs each one for SECONDS (default
# 60), as many at once as the machine has cores (CORVANE_FUZZ_JOBS to change).
# Each target starts from its seeds in fuzz/corpus/<target> and keeps what it
# learns in fuzz-out/corpus/<target>. An input that crashes a target, breaks
# one of its checks, hangs it or leaks is saved as
# fuzz-out/crashes/<target>/<kind>-<hash>, and the run fails.
#
#   scripts/fuzz.sh [SECONDS]
#
# CORVANE_FUZZ_BUILD names another build folder with CORVANE_FUZZ on (the test
# command's sanitizer build, which links the targets too); a folder configured
# already keeps its configuration.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS]" >&2
  exit 2
fi
jobs=${CORVANE_FUZZ_JOBS:-$(nproc)}

build=${CORVANE_FUZZ_BUILD:-build-fuzz}

scripts/setup.sh
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCORVANE_FUZZ=ON >/dev/null
else
  CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_FUZZ=ON >/dev/null
fi
cmake --build "$build" --target fuzzers -j "$(nproc)"

out=$PWD/fuzz-out
targets=()
for f in "$build"/fuzz/*_fuzzer; do
  targets+=("$(basename "$f" _fuzzer)")
done

# One target: its own corpus folders, dictionary and log; the exit code says
# whether it found something.
run_target() {
  local t=$1
  local seeds=("fuzz/corpus/$t")
  [ "$t" = board_file ] && seeds+=(boards)
  local args=(-max_total_time="$seconds" -timeout=30 -print_final_stats=1
              -artifact_prefix="$out/crashes/$t/")
  [ -f "fuzz/dict/$t.dict" ] && args+=(-dict="fuzz/dict/$t.dict")
  mkdir -p "$out/corpus/$t" "$out/crashes/$t"
  "$build/fuzz/${t}_fuzzer" "${args[@]}" "$out/corpus/$t" "${seeds[@]}" >"$out/$t.log" 2>&1
}
export -f run_target
export seconds out build

mkdir -p "$out"
echo "== Fuzzing ${#targets[@]} targets for ${seconds} s each, $jobs at a time"
failed=()
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target {} || touch "$out/{}.failed"' || true

printf '%-20s %14s %10s %s\n' target execs exec/s result
for t in "${targets[@]}"; do
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$t.log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$out/$t.log" | tail -1)
  result=ok
  if [ -f "$out/$t.failed" ]; then
    rm -f "$out/$t.failed"
    failed+=("$t")
    result="FAILED: $(ls "$out/crashes/$t" 2>/dev/null | tr '\n' ' ')(log: fuzz-out/$t.log)"
  fi
  printf '%-20s %14s %10s %s\n' "$t" "${execs:-?}" "${rate:-?}" "$result"
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "Findings are in fuzz-out/crashes/; see the README (\"Fuzzing\") to reproduce one." >&2
  exit 1
fi
