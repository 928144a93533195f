#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# The checks inside the test guest of scripts/vm-test.sh, run as root in a
# writable overlay of the host's root. Devices: an NVMe drive, two SATA disks
# on the ICH9 AHCI controller (their temperature in SMART attribute 190 only),
# the ICH9 SMBus with i2c_i801, and on i2c-stub a W83782D (0x2d, its two
# temperature subclients at 0x4d and 0x4e), an lm85 (0x2e), an lm75 (0x48) and
# an lm90 (0x4c) driven by the kernel's own drivers. Each check
# prints "ok NAME" or "FAIL NAME: why"; the last line is the summary. What
# the programs printed is kept in $out/logs.
set -u
out=${1:?usage: checks.sh OUTPUT_FOLDER}
# shellcheck source=/dev/null
. "$out/vm.env"
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
export LC_ALL=C.UTF-8
logs=$out/logs
mkdir -p "$logs"
passed=0
failed=0
uptime() { cut -d' ' -f1 /proc/uptime; }
last=$(uptime)
took= # seconds since the last check ended
lap() {
  local now
  now=$(uptime)
  took=$(awk -v a="$last" -v b="$now" 'BEGIN { printf "%.1f s", b - a }')
  last=$now
}

ok() {
  lap
  echo "ok   $1 ($took)"
  passed=$((passed + 1))
}
bad() {
  lap
  echo "FAIL $1 ($took): $2"
  failed=$((failed + 1))
}
# check NAME COMMAND...: the command's exit status decides; its output is
# the reason shown on failure.
check() {
  local name=$1 why
  shift
  if why=$("$@" 2>&1); then ok "$name"; else bad "$name" "$(tr '\n' ' ' <<<"$why" | cut -c1-400)"; fi
}

user=corvuser
uid=4242
echo "$user:x:$uid:$uid:Corvane test user:/home/$user:/bin/sh" >>/etc/passwd
echo "$user:x:$uid:" >>/etc/group
mkdir -p "/home/$user"
chown "$uid:$uid" "/home/$user"
as_user() { setpriv --reuid="$uid" --regid="$uid" --clear-groups env HOME="/home/$user" USER="$user" "$@"; }
ip link set lo up 2>/dev/null

report=/usr/lib/corvane/corvane-report
system_program=/usr/lib/corvane/drv/corvane-system
export CORVANE_ROOT=/var/lib/corvane

# ---------------------------------------------------------------- devices
modprobe -a ahci sd_mod nvme drivetemp i2c_i801 i2c_dev
modprobe i2c_stub chip_addr=0x2d,0x2e,0x48,0x4c,0x4d,0x4e
modprobe -a w83781d lm85 lm75 lm90
stub=
for a in /sys/bus/i2c/devices/i2c-*; do
  [ "$(cat "$a/name")" = "SMBus stub driver" ] && stub=${a##*/i2c-}
done
[ -n "$stub" ] || bad "i2c-stub adapter" "no adapter named 'SMBus stub driver'"
setb() { i2cset -f -y "$stub" "$1" "$2" "$3" b; }
setw() { i2cset -f -y "$stub" "$1" "$2" "$3" w; }
# lm85: monitoring started; in0..in4 (2.5 V, Vccp, 3.3 V, 5 V, 12 V scaled by
# the chip, 192 = nominal); temp1..3; fan1 1500 RPM, fan2 2000 RPM (90 kHz
# ticks), fans 3 and 4 stopped; pwm1 at 128 under automatic control (zone 1).
setb 0x2e 0x40 0x01
for r in 0x20:0xC0 0x21:0xAB 0x22:0xC1 0x23:0xC0 0x24:0xC2 0x25:45 0x26:38 0x27:30; do setb 0x2e "${r%:*}" "${r#*:}"; done
# (The stub keeps a byte and a word per register: the driver reads a fan's two
# registers as bytes, so each byte is written on its own.)
for r in 0x28:0x10 0x29:0x0E 0x2A:0x8C 0x2B:0x0A 0x2C:0xFF 0x2D:0xFF 0x2E:0xFF 0x2F:0xFF; do
  setb 0x2e "${r%:*}" "${r#*:}"
done
for r in 0x30:0x80 0x31:0xFF 0x32:0xFF 0x5C:0x00 0x5D:0x20 0x5E:0x40; do setb 0x2e "${r%:*}" "${r#*:}"; done
# W83782D: monitoring started, subclients at 0x4d and 0x4e (register 0x4a);
# in0..in6 in 16 mV steps as the pins see them (in3 and in4 are +5 V and +12 V
# through the board's dividers, in5 and in6 the negative rails); temp1 41 °C,
# temp2 33.5 °C and temp3 28 °C in the subclients; fans 1 and 2 at counts
# 0x80 and 0x90 (divisor 2), fan 3 stopped; the battery (in8, bank 5 0x51:
# the stub has no banks) at 3.01 V.
setb 0x2d 0x40 0x01
setb 0x2d 0x4a 0x65
for r in 0x20:0x70 0x21:0x71 0x22:0xD0 0x23:0xBA 0x24:0xC5 0x25:0xE0 0x26:0xE4 0x27:41 0x28:0x80 0x29:0x90 0x2a:0xFF 0x47:0x50 0x51:0xBC; do
  setb 0x2d "${r%:*}" "${r#*:}"
done
setw 0x4d 0x00 0x8021
setw 0x4e 0x00 0x001C
# lm75: 31.5 °C (the word is read byte-swapped), limits 75 and 80 °C.
setw 0x48 0x00 0x801F
setw 0x48 0x02 0x004B
setw 0x48 0x03 0x0050
# lm90: local 40 °C, remote 52 °C.
setb 0x4c 0x00 40
setb 0x4c 0x01 52
setb 0x4c 0x10 0
new_device() { echo "$1 $2" >"/sys/bus/i2c/devices/i2c-$stub/new_device"; }
delete_device() { echo "$1" >"/sys/bus/i2c/devices/i2c-$stub/delete_device"; }
new_device w83782d 0x2d
new_device lm85 0x2e
new_device lm75 0x48
new_device lm90 0x4c
sensors -j >"$logs/sensors.json" 2>"$logs/sensors.err"
smartctl -A /dev/sda >"$logs/smartctl-sda.txt" 2>&1
smartctl -A /dev/sdb >"$logs/smartctl-sdb.txt" 2>&1
nvme smart-log -o json /dev/nvme0 >"$logs/nvme-smart-log.json" 2>&1
nvme id-ctrl -o json /dev/nvme0 >"$logs/nvme-id-ctrl.json" 2>&1
ls -l /sys/class/hwmon/ >"$logs/hwmon.txt"
cat /proc/ioports >"$logs/ioports.txt"
lap
echo "corvane-vm: devices ready in $took"

# The package, installed as a user installs it; without systemd its scripts
# set up the system folder and start the SMART service directly. dpkg keeps
# its records in a folder of its own here: reading the host's records of
# every installed package over 9p would take a minute. The libraries the
# package depends on are the host's.
# A booted machine has no policy-rc.d that forbids starting services (a
# container's may, and the guest sees this machine's files).
rm -f /usr/sbin/policy-rc.d
admin=/tmp/dpkg-admin
mkdir -p "$admin/info" "$admin/updates"
: >"$admin/status"
: >"$admin/available"
if DEBIAN_FRONTEND=noninteractive dpkg --admindir="$admin" --install --no-triggers --force-depends \
  "$CORVANE_VM_DEB" >"$logs/dpkg.log" 2>&1 &&
  "$system_program" status 2>&1 | tee "$logs/service-status.txt" | grep -q 'corvanesvc.*running'; then
  ok "package installs; without systemd its scripts start the SMART service"
else
  bad "package installs; without systemd its scripts start the SMART service" "$(tail -n 5 "$logs/dpkg.log" | tr '\n' ' ')"
fi

# run NAME ARGS...: corvane-report as root, output in $logs/NAME.{out,err,rc}
run() {
  local name=$1
  shift
  (cd /tmp && "$@" >"$logs/$name.out" 2>"$logs/$name.err")
  echo $? >"$logs/$name.rc"
}
compare() { python3 "$CORVANE_VM_SRC/scripts/vm/compare.py" "$logs" "$@"; }

# ---------------------------------------------------------------- kernel chips
run root-json "$report" --json
run user-json as_user "$report" --json
strace -f --seccomp-bpf -e trace=iopl,ioperm -o "$logs/isa-strace.txt" "$report" --json >/dev/null 2>&1
check "kernel route as root: w83782d, lm85, lm75, lm90 in device order, exit 0" compare chips root-json
check "kernel route as root: every reading as sensors -j gives it" compare readings root-json
check "kernel route as a user: the same chips and readings" compare same-as-root user-json root-json
check "default bindings: every bound row reads the input it names" compare bindings root-json
check "lm85 rails bound by input: +2.5V in0, +3.3V in2, +5V in3, +12V in4" compare lm85-rails root-json
check "every rail bound reads near its nominal (no pin voltage shown as a rail)" compare rails-nominal root-json
check "the ISA pair stays ours while i2c_i801 owns only its own range" compare isa-not-refused root-json

# A chip re-bound under a new hwmonN while the program runs.
(cd /tmp && exec "$report" --json --cycles 14 --interval 0.5 >"$logs/rebind.out" 2>"$logs/rebind.err") &
pid=$!
sleep 2
delete_device 0x4c
sleep 1
new_device lm90 0x4c
wait "$pid"
echo $? >"$logs/rebind.rc"
ls -l /sys/class/hwmon/ >"$logs/hwmon-after-rebind.txt"
check "an lm90 re-bound under a new hwmonN is read again, same chip number" compare rebind rebind

# ---------------------------------------------------------------- disks
run root-disks "$report" --json
check "NVMe as root: model, serial and temperature as nvme-cli gives them" compare nvme root-disks
check "SATA as root: both disks listed, temperature from attribute 190" compare sata root-disks
run user-service as_user "$report" --json
check "a user through the SMART service: the disks as root sees them" compare disks-same user-service root-disks
"$system_program" stop >"$logs/service-stop.log" 2>&1
run user-kernel-disks as_user "$report" --json
check "a user without the service: the disk temperatures the kernel gives (nvme; drivetemp does not take QEMU's disks)" compare kernel-disks user-kernel-disks
"$system_program" start >"$logs/service-start.log" 2>&1

# ---------------------------------------------------------------- fan control
# Fan control on the lm85's pwm1 from the Cpu temperature: a nominal of 100 °C
# slows the fan; the program puts 255 and the automatic mode back at its end.
lm85=$(python3 -c 'import json, sys; print(next(c["index"] for c in json.loads(sys.stdin.readline())["chips"] if c["name"] == "lm85"))' <"$logs/root-json.out")
python3 "$CORVANE_VM_SRC/scripts/vm/settings.py" /var/lib/corvane/settings.dat "${lm85:-0}"
mkdir -p "/home/$user/.config/corvane"
cp /var/lib/corvane/settings.dat "/home/$user/.config/corvane/settings.dat"
chown -R "$uid:$uid" "/home/$user/.config"
hw85=$(dirname "$(grep -l '^lm85$' /sys/class/hwmon/hwmon*/name)")
pwm_state() { echo "$(cat "$hw85/pwm1") $(cat "$hw85/pwm1_enable")"; }
before=$(pwm_state)
run fan-normal "$report" --cycles 3 --interval 0.5
after=$(pwm_state)
echo "before: $before; after: $after" >"$logs/fan-normal.pwm"
check "kernel fan control drives pwm1 and puts back 255 and automatic mode at a normal end" \
  compare fan-driven fan-normal "$before" "$after"
(cd /tmp && exec "$report" --cycles 1000 --interval 0.5 >"$logs/fan-term.out" 2>"$logs/fan-term.err") &
pid=$!
during=
# Manual mode comes a moment before the first duty: wait for both.
for _ in $(seq 1 40); do
  sleep 0.5
  during=$(pwm_state)
  [ "${during#* }" = 1 ] && [ "${during% *}" -lt 255 ] && break
done
kill -TERM "$pid"
wait "$pid"
echo $? >"$logs/fan-term.rc"
after=$(pwm_state)
echo "during: $during; after: $after" >"$logs/fan-term.pwm"
check "kernel fan control puts pwm1 back on SIGTERM" compare fan-term fan-term "$during" "$after"
before=$(pwm_state)
run fan-user as_user "$report" --cycles 3 --interval 0.5
after=$(pwm_state)
echo "before: $before; after: $after" >"$logs/fan-user.pwm"
check "a user without rights to the pwm files: fan left alone, no power shown" \
  compare fan-user fan-user "$before" "$after"
rm -f /var/lib/corvane/settings.dat "/home/$user/.config/corvane/settings.dat"

# ---------------------------------------------------------------- metrics
scrape() { # scrape NAME PORT: serve, scrape / and /metrics, stop
  local name=$1 port=$2
  (cd /tmp && exec "$report" --serve "127.0.0.1:$port" --interval 1 >"$logs/$name.out" 2>"$logs/$name.err") &
  local pid=$!
  for _ in $(seq 1 60); do
    kill -0 "$pid" 2>/dev/null || break
    curl -sf "http://127.0.0.1:$port/metrics" -o "$logs/$name.metrics" && break
    sleep 0.5
  done
  curl -s "http://127.0.0.1:$port/" -o "$logs/$name.index" 2>/dev/null
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  echo $? >"$logs/$name.rc"
}
scrape serve 9101
check "--serve scraped in the guest: chips, readings and disks in /metrics" compare metrics serve

# ---------------------------------------------------------------- no chip
delete_device 0x2d
delete_device 0x2e
delete_device 0x48
delete_device 0x4c
run nochip-root "$report" --json
run nochip-user as_user "$report"
check "no sensor chip, as root: the disks, exit 0" compare nochip nochip-root
check "no sensor chip, a user through the service: the disks, exit 0" compare nochip-text nochip-user
scrape nochip-serve 9102
check "--serve with no chip keeps serving: the disks, the count gauge, a page at /" compare nochip-serve nochip-serve

echo "vm checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
