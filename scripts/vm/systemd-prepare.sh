#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# Prepares the overlay of the host's root for the test guest's systemd boot
# (scripts/vm/init runs it in a chroot, then hands the machine to systemd):
# the package installed as an image builder installs it, with a policy-rc.d
# that forbids starting anything, so that only its enabling is done and the
# socket starts with the boot; every unit the checks do not need masked, so
# that the boot takes seconds under software emulation; the unit that runs
# scripts/vm/systemd-checks.sh and powers the machine off.
set -eu
out=${1:?usage: systemd-prepare.sh OUTPUT_FOLDER}
# shellcheck source=/dev/null
. "$out/vm.env"
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
logs=$out/logs
mkdir -p "$logs"

echo "corvuser:x:4242:4242:Corvane test user:/home/corvuser:/bin/sh" >>/etc/passwd
echo "corvuser:x:4242:" >>/etc/group
mkdir -p /home/corvuser
chown 4242:4242 /home/corvuser
# The host's mounts are none of the guest's business.
: >/etc/fstab

printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
chmod 755 /usr/sbin/policy-rc.d
admin=/var/lib/corvane-vm-dpkg
mkdir -p "$admin/info" "$admin/updates"
: >"$admin/status"
: >"$admin/available"
DEBIAN_FRONTEND=noninteractive dpkg --admindir="$admin" --install --no-triggers --force-depends \
  "$CORVANE_VM_DEB" >"$logs/systemd-dpkg.log" 2>&1
rm -f /usr/sbin/policy-rc.d

# Only journald, D-Bus (the service manager's way to systemd) and the
# package's socket are started with the boot: what the boot's targets want
# besides is masked (a few dozen links; listing every unit file through
# systemctl takes minutes under software emulation).
keep=" systemd-journald.service systemd-journald.socket systemd-journald-dev-log.socket dbus.service dbus.socket"
keep+=" corvanesvc.service corvanesvc.socket "
for dir in /lib/systemd/system /etc/systemd/system; do
  for wants in "$dir"/sysinit.target.wants "$dir"/basic.target.wants "$dir"/sockets.target.wants \
    "$dir"/timers.target.wants "$dir"/paths.target.wants "$dir"/local-fs.target.wants; do
    [ -d "$wants" ] || continue
    for link in "$wants"/*; do
      unit=${link##*/}
      case "$keep" in *" $unit "*) continue ;; esac
      case "$unit" in *@*) continue ;; esac
      ln -sf /dev/null "/etc/systemd/system/$unit"
    done
  done
done
for target in cryptsetup.target veritysetup.target integritysetup.target remote-fs.target getty.target \
  network.target network-online.target time-set.target time-sync.target swap.target; do
  ln -sf /dev/null "/etc/systemd/system/$target"
done

cat >/etc/systemd/system/corvane-vm-checks.service <<UNIT
[Unit]
Description=Corvane checks under systemd
Requires=sockets.target
After=sockets.target basic.target
SuccessAction=poweroff-force
FailureAction=poweroff-force

[Service]
Type=oneshot
ExecStart=/bin/bash $CORVANE_VM_SRC/scripts/vm/systemd-checks.sh $out
StandardOutput=tty
StandardError=journal
TTYPath=/dev/console
TimeoutStartSec=400
UNIT
cat >/etc/systemd/system/corvane-vm.target <<UNIT
[Unit]
Description=Corvane test boot
Requires=corvane-vm-checks.service
After=corvane-vm-checks.service
AllowIsolate=yes
UNIT
ln -sf corvane-vm.target /etc/systemd/system/default.target
