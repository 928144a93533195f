#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The package's postinst in a temporary root (DPKG_ROOT, as dpkg --root runs
# it) whose policy-rc.d forbids every action (exit 101). For each case of the
# table: where root's settings.dat and debug.txt end up, that no settings file
# is lost or overwritten, and that nothing was started.
# Usage: postinst_state_test.sh POSTINST CORVANE_SYSTEM CORVANESVC
set -u
postinst=$1
system_program=$2
service_program=$3
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: corvane-system setup needs root"
  exit 77
fi
work=$(mktemp -d /tmp/corvane-postinst.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL [$case]: $*"
  failures=$((failures + 1))
}

# A root with the package's programs, as unpacked before its postinst runs.
new_root() {
  root=$work/$1
  mkdir -p "$root/usr/lib/corvane/drv" "$root/usr/sbin"
  cp "$system_program" "$root/usr/lib/corvane/drv/corvane-system"
  cp "$service_program" "$root/usr/lib/corvane/drv/corvanesvc"
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  old=$root/usr/lib/corvane
  new=$root/var/lib/corvane
}
configure() { # configure [OLD_VERSION]
  DPKG_ROOT=$root sh "$postinst" configure "$@" >"$work/$case.out" 2>&1 || fail "postinst failed: $(cat "$work/$case.out")"
}
sum() { md5sum <"$1" 2>/dev/null || echo missing; }
mode() { stat -c '%a %u' "$1" 2>/dev/null || echo missing; }
# After every case: the data folder named in the registry, nothing started.
nothing_started() {
  st=$(CORVANE_ROOT=$new "$root/usr/lib/corvane/drv/corvane-system" status 2>&1)
  echo "$st" | grep -qF "data folder: /var/lib/corvane" || fail "no data folder in the registry: $st"
  echo "$st" | grep -qF "corvanesvc (Corvane Service): automatic, stopped" || fail "the service is not stopped: $st"
  [ ! -e "$new/services/corvanesvc.sock" ] || fail "a socket was made under policy-rc.d 101"
}

case="upgrade with the files in the install directory"
new_root a
head -c 640 /dev/urandom >"$old/settings.dat"
chmod 640 "$old/settings.dat"
echo trace >"$old/debug.txt"
settings=$(sum "$old/settings.dat")
trace=$(sum "$old/debug.txt")
configure 1.0
[ "$(sum "$new/settings.dat")" = "$settings" ] || fail "settings.dat not moved whole"
[ "$(mode "$new/settings.dat")" = "640 0" ] || fail "settings.dat's mode: $(mode "$new/settings.dat")"
[ "$(sum "$new/debug.txt")" = "$trace" ] || fail "debug.txt not moved"
[ ! -e "$old/settings.dat" ] && [ ! -e "$old/debug.txt" ] || fail "the old files stay in the install directory"
[ -z "$(ls "$new" | grep moving)" ] || fail "a temporary is left: $(ls "$new")"
nothing_started

case="upgrade with settings in both places"
new_root b
mkdir -p "$new"
head -c 640 /dev/urandom >"$old/settings.dat"
head -c 640 /dev/urandom >"$new/settings.dat"
before_old=$(sum "$old/settings.dat")
before_new=$(sum "$new/settings.dat")
configure 1.0
[ "$(sum "$old/settings.dat")" = "$before_old" ] || fail "the install directory's settings.dat changed"
[ "$(sum "$new/settings.dat")" = "$before_new" ] || fail "the data folder's settings.dat was overwritten"
grep -qF "is no longer read" "$work/$case.out" || fail "no word about the file left behind: $(cat "$work/$case.out")"
nothing_started

case="upgrade with a link in the install directory"
new_root c
echo secret >"$work/elsewhere"
ln -s "$work/elsewhere" "$old/settings.dat"
configure 1.0
[ -L "$old/settings.dat" ] || fail "the link was moved"
[ ! -e "$new/settings.dat" ] || fail "a settings.dat was made from a link"
nothing_started

case="first installation"
new_root d
configure
[ ! -e "$new/settings.dat" ] && [ ! -e "$new/debug.txt" ] || fail "files appeared from nowhere"
[ -d "$new/registry" ] || fail "no system folder"
nothing_started

echo "$failures failed"
[ "$failures" -eq 0 ]
