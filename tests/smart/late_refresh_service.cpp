// SPDX-License-Identifier: Apache-2.0
// A SMART service for the window tests that answers a scan at once and holds
// each refresh until the test lets it go: the refresh's answer is handed over
// once the file "release-refresh" appears in the platform root, or is never
// given when it has not appeared within two seconds. Every refresh received is
// counted by a line in "refreshes" there.
//
// The scan can be held as well: while the file "hold-scan" holds a number of
// milliseconds, its answer waits for "release-scan" to appear, at most that
// long. With the file "die-on-scan" the service ends as soon as a scan comes,
// without a reply.
//
// Two disks: the scan says 41 and 45 degrees, the refresh 52 and 56.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/service_dispatcher.h"
#include "smartcmd/service_codes.h"
#include "smartcmd/sysdata.h"

namespace {

std::vector<std::uint8_t> Record(std::int32_t first, std::int32_t second, std::size_t length) {
  SysData record;
  record.DiskCount = 2;
  record.DriveCount = 2;
  record.DiskTemp[0] = first;
  record.DiskTemp[1] = second;
  record.DiskModel[0].Set("DISK-ZERO");
  record.DiskModel[1].Set("DISK-ONE");
  record.DiskSerial[0].Set("SN0");
  record.DiskSerial[1].Set("SN1");
  record.DiskFirmware[0].Set("FW0");
  record.DiskFirmware[1].Set("FW1");
  record.DriveNumber[0] = 0;
  record.DriveNumber[1] = 1;
  const auto bytes = SerializeSysData(record);
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)};
}

bool Released(const std::filesystem::path& gate, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(gate)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

int main() {
  const char* root = std::getenv("CORVANE_ROOT");
  const std::filesystem::path folder = root != nullptr ? root : ".";
  platform::ServiceDefinition definition;
  definition.name = std::string(kSmartServiceName);
  definition.userCodes = {kSmartServiceScan, kSmartServiceRefresh};
  definition.handler = [&folder](platform::ControlCall& call) {
    if (call.control == kSmartServiceScan) {
      if (std::filesystem::exists(folder / "die-on-scan")) std::_Exit(1);
      long holdMs = 0;
      std::ifstream(folder / "hold-scan") >> holdMs;
      if (holdMs > 0) Released(folder / "release-scan", std::chrono::milliseconds(holdMs));
      call.answer = Record(41, 45, kSysDataScanLength);
    }
    if (call.control != kSmartServiceRefresh) return;
    std::ofstream(folder / "refreshes", std::ios::app) << "refresh\n";
    if (Released(folder / "release-refresh", std::chrono::seconds(2))) {
      call.answer = Record(52, 56, kSysDataRefreshLength);
    }
  };
  return platform::RunServiceDispatcher(definition) == platform::kErrorSuccess ? 0 : 1;
}
