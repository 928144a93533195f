#pragma once

#include <cstdint>
#include <string_view>

#include "smartcmd/service_codes.h"
#include "smartcmd/smart_command.h"
#include "smartcmd/sysdata.h"

// Tcorvanesvc: the one service object of the program. It keeps the sysdata
// record for the whole run and does the disk work inside the control handler.

class Tcorvanesvc {
 public:
  // The control handler: the framework has already processed the code.
  void Control(std::uint32_t code);

  // Finds every disk with a SMART temperature and writes the 610-byte value.
  void ServiceScan();
  // Renews the temperatures of the disks of the last scan and writes the 601-byte value.
  void ServiceRefresh();

  const SysData& record() const { return record_; }

 private:
  void WriteValue(std::size_t length);

  SysData record_;
  SmartBuffers buffers_;
};
