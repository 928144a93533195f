#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# The checks of the test guest's second boot, with systemd as the machine's
# first process (scripts/vm/systemd-prepare.sh prepared the root; a unit runs
# this as root). The package's socket listens from the boot; a user's
# corvane-report reads the disks through the service it starts; root's
# `corvane uninstall` disables the service and `corvanesvc /install` enables it
# again (registering starts nothing, as without systemd: the socket is then
# started as the monitor's "Install Service" starts it after registering);
# `systemctl status` shows the service and its journal lines. Each
# check prints "ok NAME" or "FAIL NAME: why"; the last line is the summary.
set -u
out=${1:?usage: systemd-checks.sh OUTPUT_FOLDER}
# shellcheck source=/dev/null
. "$out/vm.env"
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
export LC_ALL=C.UTF-8
logs=$out/logs/systemd
mkdir -p "$logs"
passed=0
failed=0
ok() {
  echo "ok   systemd: $1"
  passed=$((passed + 1))
}
bad() {
  echo "FAIL systemd: $1: $2"
  failed=$((failed + 1))
}
check() {
  local name=$1 why
  shift
  if why=$("$@" 2>&1); then ok "$name"; else bad "$name" "$(tr '\n' ' ' <<<"$why" | cut -c1-400)"; fi
}
# expect WHAT GOT WANTED: GOT must equal WANTED.
expect() { [ "$2" = "$3" ] || { echo "$1 is \"$2\", not \"$3\""; return 1; }; }

uid=4242
as_user() { setpriv --reuid="$uid" --regid="$uid" --clear-groups env HOME=/home/corvuser USER=corvuser "$@"; }
report=/usr/lib/corvane/corvane-report
export CORVANE_ROOT=/var/lib/corvane
sock=/var/lib/corvane/services/corvanesvc.sock
echo "corvane-vm: systemd $(systemctl --version | head -n 1 | cut -d' ' -f2) reached the checks after $(cut -d' ' -f1 /proc/uptime) s"
systemd-analyze blame >"$logs/blame.txt" 2>&1
systemctl list-units --all --no-legend >"$logs/units.txt" 2>&1

# The disks' drivers (udev is masked: nothing else would load them).
modprobe -a ahci sd_mod nvme
for _ in $(seq 1 50); do [ -b /dev/sdb ] && [ -c /dev/nvme0 ] && break; sleep 0.2; done
smartctl -A /dev/sda >"$logs/smartctl-sda.txt" 2>&1
smartctl -A /dev/sdb >"$logs/smartctl-sdb.txt" 2>&1
nvme smart-log -o json /dev/nvme0 >"$logs/nvme-smart-log.json" 2>&1
nvme id-ctrl -o json /dev/nvme0 >"$logs/nvme-id-ctrl.json" 2>&1

run() { # run NAME ARGS...: output in $logs/NAME.{out,err,rc}
  local name=$1
  shift
  (cd /tmp && "$@" >"$logs/$name.out" 2>"$logs/$name.err")
  echo $? >"$logs/$name.rc"
}
compare() { python3 "$CORVANE_VM_SRC/scripts/vm/compare.py" "$logs" "$@"; }
listening() {
  expect "corvanesvc.socket" "$(systemctl is-active corvanesvc.socket)" active &&
    [ -S "$sock" ] && expect "the socket's mode" "$(stat -c %a "$sock")" 666
}
state() { systemctl show -p ActiveState --value corvanesvc.service; }

check "at boot corvanesvc.socket listens, 0666, and the service waits for it" \
  eval 'listening && expect "corvanesvc.service" "$(state)" inactive'

run user-disks as_user "$report" --json
check "a user's corvane-report reads the disks through the service the socket started" \
  eval 'compare nvme user-disks && compare sata user-disks && expect "corvanesvc.service" "$(state)" active'
journalctl --no-pager -u corvanesvc.service >"$logs/journal.txt" 2>&1
systemctl status --no-pager -n 20 corvanesvc.service >"$logs/status.txt" 2>&1
check "systemctl status corvanesvc shows it running and its journal lines" \
  compare systemd-status status journal

run uninstall /usr/lib/corvane/corvane uninstall
check "root's corvane uninstall stops and disables it: exit 0, nothing listens" \
  eval 'expect "exit code" "$(cat "$logs/uninstall.rc")" 0 &&
    expect "corvanesvc.socket" "$(systemctl is-enabled corvanesvc.socket)" disabled &&
    expect "corvanesvc.socket" "$(systemctl is-active corvanesvc.socket)" inactive &&
    expect "corvanesvc.service" "$(state)" inactive && [ ! -e "$sock" ]'
run user-without as_user "$report" --json
check "a user without the service: the kernel's disk temperatures, no service started" \
  eval 'compare kernel-disks user-without && expect "corvanesvc.service" "$(state)" inactive'

run install /usr/lib/corvane/drv/corvanesvc /install
check "root's corvanesvc /install enables the socket again" \
  eval 'expect "exit code" "$(cat "$logs/install.rc")" 0 &&
    grep -qF "service \"corvanesvc\" installed" "$logs/install.out" &&
    expect "corvanesvc.socket" "$(systemctl is-enabled corvanesvc.socket)" enabled'
systemctl start corvanesvc.socket
check "started, the socket listens again" listening
run user-again as_user "$report" --json
check "a user reads the disks through it again" \
  eval 'compare nvme user-again && compare sata user-again && expect "corvanesvc.service" "$(state)" active'

systemctl status --no-pager -n 40 corvanesvc.service corvanesvc.socket >"$logs/status-end.txt" 2>&1
echo "vm checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
