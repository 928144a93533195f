#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages Corvane needs to build, test and run; only those
# that are missing, so a second run is quick.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang libclang-rt-dev lld
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev nlohmann-json3-dev
  libmicrohttpd-dev libcurl4-openssl-dev prometheus
  xvfb xauth fonts-liberation openbox tint2 lxqt-panel dbus libxcb1-dev libxcb-xfixes0-dev
  # a Wayland compositor for the desktop tests: headless, with Xwayland, and
  # the toolkit's Wayland platform for a native run
  weston xwayland qt6-wayland
  libcsv-dev
  libsystemd-dev
  dpkg-dev file lintian desktop-file-utils systemd init-system-helpers
  # the package's icons rendered from the SVG, its AppStream metadata checked
  librsvg2-bin appstream
  # the real-kernel checks (scripts/vm-test.sh): Debian's kernel under QEMU,
  # and in the guest the system's own tools to compare with
  linux-image-amd64 qemu-system-x86 busybox-static cpio kmod
  i2c-tools lm-sensors smartmontools nvme-cli strace curl python3 iproute2
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
