#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# pwm-group.sh on two hwmon devices laid out as the kernel does: one with its
# files in the hwmon folder, one of an older driver with them in the device's
# folder. The group gets pwmN and pwmN_enable (also two-digit N), writable,
# and nothing else: not the modes, the automatic points, the readings or the
# name. Usage: pwm_group_test.sh PWM_GROUP_SH
set -euo pipefail
script=${1:?usage: $0 PWM_GROUP_SH}
if [ "$(id -u)" -ne 0 ]; then
  echo "giving files to another group needs root"
  exit 77
fi
group=nogroup
getent group "$group" >/dev/null || { echo "no group $group"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

new=$dir/class/hwmon/hwmon3
old=$dir/class/hwmon/hwmon4
mkdir -p "$new" "$old/device"
granted=(pwm1 pwm1_enable pwm2 pwm12 pwm12_enable)
kept=(name pwm1_mode pwm1_auto_point1_pwm pwm2_auto_channels_temp fan1_input temp1_input pwm)
for f in "${granted[@]}" "${kept[@]}"; do
  printf '0\n' >"$new/$f"
  printf '0\n' >"$old/device/$f"
  chmod 644 "$new/$f" "$old/device/$f"
done
rm "$old/device/pwm2" # a gap in the numbers is no reason to stop

sh "$script" "$new" "$group"
sh "$script" "$old" "$group"

fail=0
check() { # check FILE GROUP MODE
  local got
  got=$(stat -c '%G %a' "$1")
  if [ "$got" != "$2 $3" ]; then
    echo "$1: $got, expected $2 $3"
    fail=1
  fi
}
own=$(id -gn)
for f in "${granted[@]}"; do
  check "$new/$f" "$group" 664
  [ "$f" = pwm2 ] || check "$old/device/$f" "$group" 664
done
for f in "${kept[@]}"; do
  check "$new/$f" "$own" 644
  check "$old/device/$f" "$own" 644
done
# The older driver's hwmon folder itself has nothing to give.
[ -z "$(ls -A "$old" | grep -v '^device$')" ] || { echo "files made in $old"; fail=1; }
# A device without pwm files, and one that is gone, end quietly with 0.
mkdir -p "$dir/class/hwmon/hwmon5" && printf 'k10temp\n' >"$dir/class/hwmon/hwmon5/name"
sh "$script" "$dir/class/hwmon/hwmon5" "$group" || { echo "no pwm files: not 0"; fail=1; }
sh "$script" "$dir/class/hwmon/hwmon9" "$group" || { echo "a vanished device: not 0"; fail=1; }
[ "$fail" -eq 0 ] && echo "pwm-group.sh gives the group pwmN and pwmN_enable only, in either layout"
exit "$fail"
