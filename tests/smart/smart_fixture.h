// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/device.h"
#include "tests/support/temp_root.h"

// One ATA command as a device saw it: the name the handle was opened with,
// the command and features registers, the drive and the data-in length.
struct SeenRequest {
  std::string device;
  std::uint8_t command = 0;
  std::uint8_t features = 0;
  std::uint8_t drive = 0;
  std::size_t dataLength = 0;
};

struct DeviceRecord {
  std::vector<std::string> opens;  // every open asked for, in order
  std::vector<SeenRequest> requests;
};

// The monitor's SMART access on a fresh root with its own install directory
// (writable for everyone, so an unprivileged child may log and save there),
// the process-wide records reset, message boxes and notices recorded, and the
// start-up log open in DebugMode.
class SmartTest : public TempRootTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Installs the backends of a board: "nt" or "9x" with the given disks (JSON),
  // with a recorder of every open and request in devices_.
  void UseBoard(const std::string& os, const std::string& disksJson);
  // Closes the log and returns its messages, without the date and time and
  // without its own opening and closing lines.
  std::vector<std::string> LogLines();

  TempDir install_;
  std::vector<std::string> messageBoxes_;  // "caption|text|icon number"
  int notices_ = 0;
  std::shared_ptr<DeviceRecord> devices_;
};

// True when the process may open the emulated disks (only root may).
bool RunningAsRoot();
