#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Fault run, outside the test suite: a program that saves settings.dat (a
# temporary beside it, renamed over it) or writes a registry value (the same,
# in the key's folder) over and over is killed with SIGKILL at a random moment,
# again and again. After every kill the file or value must be the whole record
# of one save, and the temporaries a killed save leaves (settings.dat.XXXXXX,
# .tmp-XXXXXX in the key) must not pile up: the next save of the same file or
# key removes them.
#
#   scripts/fault-kill-saves.sh [kills per kind] (default 1000)
#   BUILD=build-asan MAXDELAY=60 scripts/fault-kill-saves.sh 300
#
# MAXDELAY: the kill comes 0 … MAXDELAY-1 milliseconds after the start (default 40).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=${BUILD:-build}
kills=${1:-1000}
maxdelay=${MAXDELAY:-40}
saver=$repo/$build/tests/settings/corvane_save_loop
[ -x "$saver" ] || { echo "build the saver first: /work/bin/cbuild $build --target corvane_save_loop" >&2; exit 2; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/install" "$dir/root"
export CORVANE_ROOT=$dir/root

temporaries() {
  if [ "$1" = settings ]; then find "$dir/install" -maxdepth 1 -name 'settings.dat.??????' | wc -l
  else find "$dir/root" -name '.tmp-??????' | wc -l; fi
}

failed=0
# Per kind: kills; files or values found torn; kills that came before any save
# had finished; kills that caught a save under way (its temporary left behind);
# runs in which at least one save finished; the most temporaries found after a
# kill and at the end; seconds.
printf '%-9s %6s %5s %8s %9s %6s %9s %9s %8s\n' kind kills torn missing mid_save saved max_temp temps_end seconds
for kind in settings registry; do
  torn=0 missing=0 maxtemp=0 last=0 midsave=0 saved=0
  start=$(date +%s%N)
  for i in $(seq 1 "$kills"); do
    # Run i numbers its saves from i * 1000000, so the check tells whose save it found.
    first=$((i * 1000000))
    if [ "$kind" = settings ]; then run=(settings "$dir/install" "$first"); check=(check-settings "$dir/install")
    else run=(registry "$first"); check=(check-registry); fi
    "$saver" "${run[@]}" &
    pid=$!
    sleep "0.$(printf '%03d' $((RANDOM % maxdelay)))"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    if result=$("$saver" "${check[@]}"); then
      last=${result#ok }
      [ "$last" -ge "$first" ] && saved=$((saved + 1))
    elif [ "$result" = missing ] && [ "$last" = 0 ]; then
      missing=$((missing + 1))  # killed before its first save ever finished
    else
      torn=$((torn + 1))
      echo "$kind kill $i: $result" >&2
    fi
    t=$(temporaries "$kind")
    [ "$t" -gt "$maxtemp" ] && maxtemp=$t
    [ "$t" -gt 0 ] && midsave=$((midsave + 1))
    if [ $((i % 100)) = 0 ]; then echo "$kind: $i kills, $t temporaries now, $torn torn" >&2; fi
  done
  secs=$(( ($(date +%s%N) - start) / 1000000000 ))
  printf '%-9s %6s %5s %8s %9s %6s %9s %9s %8s\n' "$kind" "$kills" "$torn" "$missing" "$midsave" "$saved" \
    "$maxtemp" "$(temporaries "$kind")" "$secs"
  [ "$torn" = 0 ] && [ "$maxtemp" -le 1 ] && [ "$last" != 0 ] || failed=1
done
if [ "$failed" = 0 ]; then echo "no torn file or value, at most one temporary left at any time"; fi
exit "$failed"
