#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian package from a finished build folder and checks it:
#   1. lintian (--pedantic -I -E) reports no error, warning or info tag but
#      those package/lintian-overrides keeps with a reason, and no hardening tag;
#   2. its files, links and modes are exactly those of package/contents.txt;
#   3. systemd-analyze verify accepts the SMART service's units and the
#      exporter's, and systemd-analyze security rates the SMART service 2.5 or
#      better and the exporter 2.0 or better; desktop-file-validate accepts the
#      desktop entry, appstreamcli validate --pedantic the AppStream metadata;
#   4. (as root) dpkg installs it into a temporary root (--root, maintainer
#      scripts without chroot, with DPKG_ROOT, so no systemd runs it): system
#      folder modes, registry value PATH, the SMART service registered and
#      started directly, the socket unit enabled, the exporter's not, the group
#      corvane made; installed again as an upgrade, the registry is kept, a
#      settings.dat of the install directory moves to /var/lib/corvane, and the
#      service runs anew; purged, the service has stopped and everything is gone;
#   5. (as root) installed into a root whose policy-rc.d forbids every action
#      (exit 101), the package starts nothing.
# Usage: scripts/check_package.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
src=$PWD

fail() {
  echo "package check: $*" >&2
  exit 1
}

echo "-- Building the package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/corvane_*_amd64.deb)
[ -f "$deb" ] || fail "no package was built"
echo "$deb"
dpkg-deb --field "$deb" Package Version Depends

echo "-- lintian"
# Overridden tags are not reported: each one left is a fault.
lintian --fail-on error,warning,info --tag-display-limit 0 --pedantic -I -E "$deb" | tee "$build/lintian.txt" ||
  fail "lintian reports an error, warning or info tag that package/lintian-overrides does not explain"
! grep -q 'hardening' "$build/lintian.txt" || fail "lintian reports a hardening tag"

echo "-- Contents"
# mode owner path [-> target], without sizes and dates.
dpkg-deb --contents "$deb" | awk '{ line = $1 " " $2; for (i = 6; i <= NF; i++) line = line " " $i; print line }' |
  sed 's# \./# /#' >"$build/package-contents.txt"
diff -u "$src/package/contents.txt" "$build/package-contents.txt" || fail "contents differ from package/contents.txt"

work=$(mktemp -d /tmp/corvane-package.XXXXXX)
chmod 755 "$work"
cleanup() {
  # No service of the temporary root outlives the check.
  if [ -x "$work/root/usr/lib/corvane/drv/corvane-system" ]; then
    CORVANE_ROOT="$work/root/var/lib/corvane" "$work/root/usr/lib/corvane/drv/corvane-system" stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "-- systemd-analyze verify and security"
# The units' program must exist where they name it, and the targets they are
# ordered against: a root with the package's files and the system's units.
mkdir -p "$work/verify/lib/systemd"
dpkg-deb -x "$deb" "$work/verify"
cp -a /lib/systemd/system/. "$work/verify/lib/systemd/system/"
for unit in corvanesvc.socket corvanesvc.service corvane-exporter.service; do
  # Documentation=man: pages are looked up among the package's own.
  verify=$(MANPATH="$work/verify/usr/share/man" systemd-analyze verify --root="$work/verify" "$unit" 2>&1) ||
    fail "systemd-analyze: $verify"
  [ -z "$verify" ] || fail "systemd-analyze: $verify"
done
echo "units accepted"
# exposure UNIT LIMIT: systemd-analyze's rating of the unit's sandbox, at most LIMIT.
exposure() {
  local e
  e=$(systemd-analyze security --offline=yes --root="$work/verify" "$1" 2>&1 |
    sed -n "s/.*Overall exposure level for $1: \([0-9.]*\).*/\1/p")
  [ -n "$e" ] || fail "systemd-analyze security gave no exposure level for $1"
  echo "$1 exposure level: $e"
  awk -v e="$e" -v l="$2" 'BEGIN { exit !(e <= l) }' || fail "$1's exposure level $e is above $2"
}
exposure corvanesvc.service 2.5
exposure corvane-exporter.service 2.0

echo "-- Desktop entry and AppStream metadata"
desktop-file-validate "$work/verify/usr/share/applications/corvane.desktop" ||
  fail "desktop-file-validate refuses the desktop entry"
appstreamcli validate --pedantic --no-net "$work/verify/usr/share/metainfo/"*.metainfo.xml ||
  fail "appstreamcli refuses the AppStream metadata"
for size in 16 22 24 32 48 64 128 256; do
  file "$work/verify/usr/share/icons/hicolor/${size}x$size/apps/corvane.png" | grep -q "PNG image data, $size x $size" ||
    fail "the ${size}x$size icon is missing or not $size pixels square"
done
echo "desktop entry, metadata and icons accepted"

if [ "$(id -u)" -ne 0 ]; then
  echo "-- Not root: the installation into a temporary root is skipped"
  exit 0
fi

root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
pkg() {
  # The libraries the package depends on are the host's, not the temporary
  # root's: dpkg's complaints about them are kept out of sight unless it fails.
  dpkg --root="$root" --force-script-chrootless --force-depends --log=/dev/null "$@" >"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log" >&2; fail "dpkg $*"; }
}
system_program="$root/usr/lib/corvane/drv/corvane-system"
status() { CORVANE_ROOT="$root/var/lib/corvane" "$system_program" status; }
modes() {
  (cd "$root/var/lib/corvane" && stat -c '%a %U:%G %n' . registry services system system/drivers mutex)
}
alive() { # a process that exists and is no zombie
  [ -r "/proc/$1/stat" ] && [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" != Z ]
}
expect() { # expect TEXT WHAT: TEXT must contain WHAT
  grep -qF -- "$2" <<<"$1" || fail "expected \"$2\" in: $1"
}

echo "-- Installing into a temporary root"
pkg --install "$deb"
st=$(status)
echo "$st"
expect "$st" "install directory: /usr/lib/corvane"
expect "$st" "service corvanesvc (Corvane Service): automatic, running, process"
expect "$st" "$root/usr/lib/corvane/drv/corvanesvc"
m=$(modes)
echo "$m"
[ "$m" = "755 root:root .
755 root:root registry
755 root:root services
755 root:root system
755 root:root system/drivers
1777 root:root mutex" ] || fail "system folder modes"
[ -L "$root/etc/systemd/system/sockets.target.wants/corvanesvc.socket" ] || fail "the socket unit is not enabled"
[ ! -e "$root/etc/systemd/system/multi-user.target.wants/corvane-exporter.service" ] ||
  fail "the exporter is enabled; it must wait for an administrator"
grep -q '^corvane:x:[0-9]*:' "$root/etc/group" || fail "the group corvane was not made"
[ -f "$root/etc/default/corvane-exporter" ] || fail "the exporter's arguments are missing"
pid=$(sed -n 's/.*running, process \([0-9]*\).*/\1/p' <<<"$st")

echo "-- Upgrading (the same package again)"
# Root's settings where versions before kept them.
head -c 640 /dev/urandom >"$root/usr/lib/corvane/settings.dat"
sum=$(md5sum <"$root/usr/lib/corvane/settings.dat")
cp -a "$root/var/lib/corvane/registry" "$work/registry-before"
pkg --install "$deb"
[ "$(md5sum 2>/dev/null <"$root/var/lib/corvane/settings.dat")" = "$sum" ] || fail "settings.dat did not move on upgrade"
[ ! -e "$root/usr/lib/corvane/settings.dat" ] || fail "settings.dat stays in the install directory"
diff -r "$work/registry-before" "$root/var/lib/corvane/registry" || fail "the registry changed on upgrade"
st=$(status)
expect "$st" "service corvanesvc (Corvane Service): automatic, running, process"
! alive "$pid" || fail "the old service process still runs after the upgrade"
echo "settings.dat moved to /var/lib/corvane, the registry kept; the service runs again"
pid=$(sed -n 's/.*running, process \([0-9]*\).*/\1/p' <<<"$st")

echo "-- Purging"
pkg --purge corvane
! alive "$pid" || fail "the service still runs after the purge"
[ ! -e "$root/var/lib/corvane" ] || fail "the system folder is left after the purge"
[ ! -e "$root/usr/lib/corvane" ] || fail "the install directory is left after the purge"
[ ! -e "$root/etc/systemd/system/sockets.target.wants/corvanesvc.socket" ] || fail "the socket unit is still enabled"
[ ! -e "$root/etc/default/corvane-exporter" ] || fail "the exporter's arguments are left after the purge"
echo "service stopped, system folder, settings and enabling removed"

echo "-- Installing under a policy-rc.d that forbids every action"
rm -rf "$root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/usr/sbin"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
pkg --install "$deb"
st=$(status)
echo "$st"
expect "$st" "service corvanesvc (Corvane Service): automatic, stopped"
[ ! -e "$root/var/lib/corvane/services/corvanesvc.sock" ] || fail "a socket was made under policy-rc.d 101"
pkg --purge corvane
echo "nothing started"
echo "-- Package checks passed"
