#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Fault run, outside the test suite: corvane and corvane-report, on the
# W83627HF board with both fans slowed to a standstill by fan control, are
# ended by SIGTERM, SIGINT and SIGHUP while another process holds the ISA bus
# lock. Every run must end with both PWM registers at full speed (0xFF).
#
#   scripts/fault-fan-restore.sh [runs per program and signal] (default 5)
#   BUILD=build-asan HOLD=90 scripts/fault-fan-restore.sh 3
#
# HOLD is how long the other process keeps the lock (seconds, default 40).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=${BUILD:-build}
runs=${1:-5}
hold=${HOLD:-40}

# A settings.dat: the Cpu slot on the chip's first temperature, CpuFan and
# SysFan on PWM outputs 0 and 1, both following the Cpu temperature around
# 100 degrees, so fan control stops them.
make_settings() {
  python3 - "$1" <<'PY'
import struct, sys
slots = []
for n in range(27):
    chip, sensor, shown = 255, 0, 0
    if n == 0: chip, sensor, shown = 0, 1, 1          # Cpu
    if n == 21: chip, sensor, shown = 0, 1, 1         # CpuFan
    if n == 22: chip, sensor, shown = 0, 2, 1         # SysFan
    slots.append(struct.pack('<BBBfiiBBf', chip, sensor, 0, 0.0, 0, 0, shown, 0, 0.0))
fans = [struct.pack('<BiBB', 16, 100, 1, n) for n in (0, 1)]
fans += [struct.pack('<BiBB', 0, 0, 0, 255) for _ in range(4)]
tail = struct.pack('<BBBiiiiiBBBBI', 0, 2, 0, 255, 3, 60, 0, 0, 16, 0, 0, 0, 0)
data = b''.join(slots) + b''.join(fans) + tail
open(sys.argv[1], 'wb').write(data.ljust(640, b'\0'))
PY
}

# The bank-0 value last written to a register of the ISA chip, from the trace.
pwm() {
  awk -v want="$2" '
    $1 == "0295" { index_ = $2 }
    $1 == "0296" { if (index_ == "4E") bank = $2; if ((bank == "" || bank == "00") && index_ == want) v = $2 }
    END { print (v == "" ? "--" : v) }' "$1"
}

total=0
restored=0
printf '%-15s %-7s %4s %9s %6s %6s  %s\n' program signal run exit_ms 5A 5B stderr
for prog in corvane corvane-report; do
  if [ "$prog" = corvane ]; then bin=$repo/$build/corvane/corvane; args=(); else
    bin=$repo/$build/report/corvane-report; args=(--json --interval 3600 --cycles 1000); fi
  for sig in TERM INT HUP; do
    for run in $(seq 1 "$runs"); do
      dir=$(mktemp -d)
      make_settings "$dir/settings.dat"
      (cd "$dir" && exec env -i PATH=/usr/bin:/bin HOME="$dir" QT_QPA_PLATFORM=offscreen \
        CORVANE_ROOT="$dir/root" CORVANE_BOARD="$repo/boards/w83627hf.json" CORVANE_BOARD_TRACE="$dir/trace" \
        "$bin" "${args[@]}" >"$dir/out" 2>"$dir/err") &
      pid=$!
      for _ in $(seq 1 600); do
        [ -f "$dir/trace" ] && [ "$(pwm "$dir/trace" 5A)" = 00 ] && [ "$(pwm "$dir/trace" 5B)" = 00 ] && break
        sleep 0.05
      done
      lock="$dir/root/mutex/Access_ISABUS.HTP.Method"
      flock -o "$lock" sleep "$hold" &
      holder=$!
      until ! flock -n "$lock" true; do sleep 0.01; done
      start=$(date +%s%N)
      kill -"$sig" "$pid"
      wait "$pid" || true
      ms=$(( ($(date +%s%N) - start) / 1000000 ))
      sleeper=$(pgrep -P "$holder" || true)
      kill "$holder" $sleeper 2>/dev/null || true
      wait "$holder" 2>/dev/null || true
      a=$(pwm "$dir/trace" 5A); b=$(pwm "$dir/trace" 5B)
      total=$((total + 1))
      [ "$a" = FF ] && [ "$b" = FF ] && restored=$((restored + 1))
      printf '%-15s %-7s %4s %9s %6s %6s  %s\n' "$prog" "SIG$sig" "$run" "$ms" "$a" "$b" \
        "$(grep -c 'lock was not free' "$dir/err" || true) restore message(s)"
      rm -rf "$dir"
    done
  done
done
echo "fans at full speed after $restored of $total runs"
[ "$restored" = "$total" ]
