// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

#include "platform/device.h"
#include "smart/command_route.h"

// The driver route of the 9x family: every command goes through the SMART
// driver "\\.\SMARTVSD", which answers for one disk only.
class DriverRoute final : public CommandRoute {
 public:
  // Opens the driver, first copying its file from the install directory's
  // drv folder into the system folder when it cannot be opened (a copy that
  // fails gives the "Copy Error!" box). Null when it cannot be had.
  static std::unique_ptr<DriverRoute> Open(const std::string& installDir);

  SmartRouteKind Kind() const override { return SmartRouteKind::kDriver; }
  bool Scan(DiskRows& rows) override;
  bool Refresh(DiskRows& rows) override;
  void Close() override;

  bool HandleOpen() const { return driver_.IsOpen(); }

 private:
  platform::DeviceHandle driver_;
};
