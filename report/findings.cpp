// SPDX-License-Identifier: Apache-2.0
#include "report/findings.h"

std::string NoChipFinding(bool portsGranted, std::size_t disks, bool root) {
  std::string text = disks == 0 ? "no sensor chip and no disk found"
                                : "no sensor chip found; " + std::to_string(disks) +
                                      (disks == 1 ? " disk listed" : " disks listed");
  text += ". For chips: ";
  if (!portsGranted) {
    text += root ? "the kernel refused direct port access even to root (the reason is above); "
                 : "run as root for direct port access, ";
  }
  text +=
      "load the sensor drivers (sensors-detect names them), or set CORVANE_BOARD to an emulated board file";
  if (disks == 0) {
    text += root ? ". For disks: none answered SMART, also to root"
                 : ". For disks: run as root, or start the SMART service corvanesvc";
  }
  return text;
}
