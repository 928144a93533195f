#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# pwm-group.sh HWMON_FOLDER GROUP: gives GROUP the right to write the fan
# outputs of one hwmon device, pwmN and pwmN_enable and nothing else (not the
# modes, nor the automatic points: the monitor writes only these two). Drivers
# of older kernels keep their files in the device's folder instead of the
# hwmon folder, as the monitor reads them. Run by udev for each hwmon device.
set -u
dir=${1:?usage: pwm-group.sh HWMON_FOLDER GROUP}
group=${2:?usage: pwm-group.sh HWMON_FOLDER GROUP}
[ -e "$dir/name" ] || dir=$dir/device
for file in "$dir"/pwm[1-9] "$dir"/pwm[1-9][0-9] "$dir"/pwm[1-9]_enable "$dir"/pwm[1-9][0-9]_enable; do
  [ -f "$file" ] || continue
  chgrp "$group" "$file" && chmod g+w "$file"
done
exit 0
