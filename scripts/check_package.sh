#!/usr/bin/env bash
# Builds the Debian package from a finished build folder and checks it:
#   1. lintian reports no error;
#   2. its files, links and modes are exactly those of package/contents.txt;
#   3. systemd-analyze verify accepts the unit;
#   4. (as root) dpkg installs it into a temporary root (--root, maintainer
#      scripts without chroot, with DPKG_ROOT): system folder modes, registry
#      value PATH, the SMART service registered and running, the unit enabled;
#      installed again as an upgrade, settings.dat and the registry are kept;
#      purged, the service has stopped and everything is gone.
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
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"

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

echo "-- systemd-analyze verify"
# The unit's program must exist where the unit names it, and the targets it
# is ordered against: a root with the package's files and the system's units.
mkdir -p "$work/verify/lib/systemd"
dpkg-deb -x "$deb" "$work/verify"
cp -a /lib/systemd/system/. "$work/verify/lib/systemd/system/"
cp "$work/verify/lib/systemd/system/corvane.service" "$work/corvane.service"
verify=$(systemd-analyze verify --root="$work/verify" corvane.service 2>&1) || fail "systemd-analyze: $verify"
[ -z "$verify" ] || fail "systemd-analyze: $verify"
echo "unit accepted"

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
[ -L "$root/etc/systemd/system/multi-user.target.wants/corvane.service" ] || fail "the unit is not enabled"
pid=$(sed -n 's/.*running, process \([0-9]*\).*/\1/p' <<<"$st")

echo "-- Upgrading (the same package again)"
head -c 640 /dev/urandom >"$root/usr/lib/corvane/settings.dat"
sum=$(md5sum <"$root/usr/lib/corvane/settings.dat")
cp -a "$root/var/lib/corvane/registry" "$work/registry-before"
pkg --install "$deb"
[ "$(md5sum <"$root/usr/lib/corvane/settings.dat")" = "$sum" ] || fail "settings.dat changed on upgrade"
diff -r "$work/registry-before" "$root/var/lib/corvane/registry" || fail "the registry changed on upgrade"
st=$(status)
expect "$st" "service corvanesvc (Corvane Service): automatic, running, process"
! alive "$pid" || fail "the old service process still runs after the upgrade"
echo "settings.dat and the registry kept; the service runs again"
pid=$(sed -n 's/.*running, process \([0-9]*\).*/\1/p' <<<"$st")

echo "-- Purging"
pkg --purge corvane
! alive "$pid" || fail "the service still runs after the purge"
[ ! -e "$root/var/lib/corvane" ] || fail "the system folder is left after the purge"
[ ! -e "$root/usr/lib/corvane" ] || fail "the install directory is left after the purge"
[ ! -e "$root/etc/systemd/system/multi-user.target.wants/corvane.service" ] || fail "the unit is still enabled"
echo "service stopped, system folder, settings and enabling removed"
echo "-- Package checks passed"
