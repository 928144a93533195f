#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs Corvane's real routes against a real Linux kernel: Debian's kernel under
# qemu-system-x86_64 (q35) with an NVMe drive, two SATA disks on the ICH9 AHCI
# controller, the ICH9 SMBus and sensor chips that the kernel's own drivers
# (lm85, lm75, lm90, w83781d) drive on i2c-stub. A small initramfs mounts this
# machine's root read-only over virtio-9p under a tmpfs overlay, installs the
# build's Debian package there and runs scripts/vm/checks.sh as root and as an
# unprivileged user. A second boot of the same guest hands the prepared
# overlay to systemd as the first process and runs scripts/vm/systemd-checks.sh
# there (the package's socket and service units under a real systemd). One
# line per check, then a summary for each boot; any failed check fails the
# run. The guest's output is kept in BUILD/vm-test.
#
# Usage: scripts/vm-test.sh [BUILD_DIR]   (default: build, with its package
# built by scripts/check_package.sh or `cpack -G DEB` in it)
# CORVANE_VM_ACCEL=kvm|tcg forces an accelerator; CORVANE_VM_TIMEOUT (seconds,
# default 600) bounds each guest run; CORVANE_VM_SYSTEMD=0 leaves out the
# systemd boot, =only runs it alone.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=$(cd "${1:-build}" && pwd)
out="$build/vm-test"
timeout_s=${CORVANE_VM_TIMEOUT:-600}

fail() {
  echo "vm-test: $*" >&2
  exit 1
}

kernel=$(ls /boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1)
[ -n "$kernel" ] || fail "no kernel in /boot (scripts/setup.sh installs linux-image-amd64)"
kver=${kernel#/boot/vmlinuz-}
[ -d "/lib/modules/$kver" ] || fail "no modules for $kver in /lib/modules"
command -v qemu-system-x86_64 >/dev/null || fail "qemu-system-x86_64 is missing (scripts/setup.sh installs it)"
deb=$(ls "$build"/corvane_*_amd64.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
  (cd "$build" && cpack -G DEB >/dev/null) || fail "the package could not be built in $build"
  deb=$(ls "$build"/corvane_*_amd64.deb | head -n 1)
fi

rm -rf "$out"
mkdir -p "$out/share" "$out/initramfs/bin" "$out/initramfs/modules"
chmod 777 "$out/share"

# The initramfs: busybox, the modules that reach the host's root, and init.
cp /bin/busybox "$out/initramfs/bin/busybox"
for tool in sh mount dmesg poweroff insmod mkdir cat cut chroot echo sleep uname grep switch_root; do
  ln -s busybox "$out/initramfs/bin/$tool"
done
ln -s bin "$out/initramfs/sbin"
: >"$out/initramfs/modules.order"
for m in virtio_pci 9pnet_virtio 9p overlay; do
  modprobe -S "$kver" --show-depends "$m" | awk '$1 == "insmod" { print $2 }'
done | awk '!seen[$0]++' | while read -r ko; do
  cp "$ko" "$out/initramfs/modules/"
  basename "$ko" >>"$out/initramfs/modules.order"
done
cp "$src/scripts/vm/init" "$out/initramfs/init"
# The guest reads the checks and the package from the host's root.
echo "${CORVANE_VM_CHECKS:-$src/scripts/vm/checks.sh}" >"$out/initramfs/checks-path"
echo "$src/scripts/vm/systemd-prepare.sh" >"$out/initramfs/systemd-prepare-path"
{
  echo "CORVANE_VM_SRC=$src"
  echo "CORVANE_VM_DEB=$deb"
} >"$out/share/vm.env"
(cd "$out/initramfs" && find . | cpio -o -H newc --quiet | gzip -1) >"$out/initramfs.gz"

# Disks: QEMU models their SMART data (the SATA disks report their
# temperature in attribute 190) and the NVMe health log.
for d in nvme sata0 sata1; do truncate -s 64M "$out/$d.img"; done

run_guest() { # run_guest ACCEL BOOT_TIMEOUT [CONSOLE_NAME [KERNEL_ARGS]]
  local accel=$1 boot_timeout=$2 console="$out/${3:-console}.log" args=${4:-}
  : >"$console"
  qemu-system-x86_64 -machine q35,accel="$accel" -m 1536 -smp 2 -cpu max \
    -kernel "$kernel" -initrd "$out/initramfs.gz" \
    -append "console=ttyS0 loglevel=3 panic=-1 rdinit=/init mitigations=off $args" \
    -display none -monitor none -serial "file:$console" -no-reboot -nic none \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs "local,path=$out/share,mount_tag=out,security_model=none" \
    -drive "if=none,id=nvmedisk,file=$out/nvme.img,format=raw" -device nvme,serial=CORVNVME0001,drive=nvmedisk \
    -drive "if=none,id=satadisk0,file=$out/sata0.img,format=raw" \
    -device "ide-hd,drive=satadisk0,bus=ide.0,model=CORVANE SATA DISK 0,serial=CORVSATA0001" \
    -drive "if=none,id=satadisk1,file=$out/sata1.img,format=raw" \
    -device "ide-hd,drive=satadisk1,bus=ide.1,model=CORVANE SATA DISK 1,serial=CORVSATA0002" \
    >"$out/qemu-$accel-${3:-console}.log" 2>&1 &
  local qemu=$! start=$SECONDS
  while kill -0 "$qemu" 2>/dev/null; do
    if [ $((SECONDS - start)) -ge "$boot_timeout" ] && ! grep -q '^corvane-vm: kernel' "$console"; then
      kill "$qemu" 2>/dev/null
      wait "$qemu" 2>/dev/null || true
      return 2
    fi
    if [ $((SECONDS - start)) -ge "$timeout_s" ]; then
      kill "$qemu" 2>/dev/null
      wait "$qemu" 2>/dev/null || true
      echo "vm-test: the guest did not finish within $timeout_s s" >&2
      return 1
    fi
    sleep 1
  done
  wait "$qemu" || true
  grep -q '^corvane-vm: kernel' "$console" || return 2
  return 0
}

lines() { tr -d '\r' <"$out/$1.log" | grep -E '^(ok|FAIL|skip|corvane-vm:|vm checks:)' || true; }
judge() { # judge CONSOLE_NAME WHAT: the summary line of the guest's checks decides
  local verdict
  verdict=$(lines "$1" | grep -E '^vm checks: [0-9]+ passed, [0-9]+ failed' | tail -n 1)
  [ -n "$verdict" ] || fail "the $2 did not finish (see $out/$1.log)"
  grep -q ' 0 failed' <<<"$verdict" || fail "$2 failed (see $out/$1.log and $out/share/logs)"
}

start=$SECONDS
accel=${CORVANE_VM_ACCEL:-}
finished=
if [ "${CORVANE_VM_SYSTEMD:-1}" = only ]; then
  accel=${accel:-tcg}
  finished=1
elif [ -z "$accel" ]; then
  accel=tcg
  if [ ! -w /dev/kvm ]; then
    echo "vm-test: no usable /dev/kvm; using TCG (software emulation)"
  elif run_guest kvm 20; then
    accel=kvm
    finished=1
  else
    echo "vm-test: KVM is present but its guest did not boot or finish; using TCG (software emulation)"
  fi
fi
if [ -z "$finished" ]; then
  run_guest "$accel" 120 || { cat "$out/console.log"; fail "the guest did not boot or finish under $accel (see $out)"; }
fi

if [ "${CORVANE_VM_SYSTEMD:-1}" != only ]; then
  lines console
  echo "vm-test: $accel guest, $((SECONDS - start)) s; output in $out"
  judge console checks
fi

[ "${CORVANE_VM_SYSTEMD:-1}" != 0 ] || exit 0
start=$SECONDS
run_guest "$accel" 120 console-systemd corvane.systemd ||
  { cat "$out/console-systemd.log"; fail "the systemd guest did not boot or finish under $accel (see $out)"; }
lines console-systemd
echo "vm-test: $accel guest with systemd, $((SECONDS - start)) s; output in $out"
judge console-systemd "systemd checks"
