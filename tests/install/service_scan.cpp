#include "tests/install/service_scan.h"

#include "platform/last_error.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "smartcmd/sysdata.h"

ServiceScanResult ScanThroughService() {
  ServiceScanResult result;
  platform::ServiceManager scm;
  if (!scm.Open(platform::kScManagerConnect)) {
    result.error = "manager: " + std::to_string(platform::GetLastError());
    return result;
  }
  platform::ServiceHandle service = scm.OpenService("corvanesvc", platform::kServiceUserDefinedControl);
  platform::ServiceStatus status;
  if (!service.Control(234, status)) {
    result.error = "control 234: " + std::to_string(platform::GetLastError());
    return result;
  }
  platform::RegistryKey key;
  std::vector<std::uint8_t> bytes;
  if (key.Open(kSysDataKey, false, false) != platform::kErrorSuccess ||
      key.ReadBinary(kSysDataValue, bytes) != platform::kErrorSuccess) {
    result.error = "no sysdata";
    return result;
  }
  SysData record;
  ReadSysData(record, bytes);
  result.length = bytes.size();
  result.diskCount = record.DiskCount;
  for (int k = 0; k < record.DiskCount && k < static_cast<int>(kMaxDisks); ++k) {
    result.temps.push_back(record.DiskTemp[static_cast<std::size_t>(k)]);
    result.models.push_back(record.DiskModel[static_cast<std::size_t>(k)].Text());
  }
  return result;
}
