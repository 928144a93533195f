#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes a settings.dat (the 640-byte record) for the guest's fan checks:
Cpu on the chip's temp1, CpuFan on its fan1, fan control of CpuFan on pwm1 from
the Cpu temperature with a nominal of 100 °C, a 3-second sensor interval.
Usage: settings.py PATH CHIP"""
import struct
import sys

chip_index = int(sys.argv[2])
slots = []
for n in range(27):
    chip, sensor, shown = 255, 0, 0
    if n in (0, 21):  # Cpu, CpuFan
        chip, sensor, shown = chip_index, 1, 1
    slots.append(struct.pack("<BBBfiiBBf", chip, sensor, 0, 0.0, 0, 0, shown, 0, 0.0))
fans = [struct.pack("<BiBB", 16, 100, 1, 0)]
fans += [struct.pack("<BiBB", 0, 0, 0, 255) for _ in range(5)]
tail = struct.pack("<BBBiiiiiBBBBI", 0, 2, 0, 255, 3, 60, 0, 0, 16, 0, 0, 0, 0)
data = b"".join(slots) + b"".join(fans) + tail
assert len(data) == 640, len(data)
with open(sys.argv[1], "wb") as f:
    f.write(data)
