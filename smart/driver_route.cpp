// SPDX-License-Identifier: Apache-2.0
#include "smart/driver_route.h"

#include <filesystem>
#include <system_error>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/trust.h"

namespace {

// The system directory query's buffer holds 255 characters with the final NUL.
constexpr std::size_t kSystemDirBuffer = 255;

// The driver's file from the install directory into the system folder; false,
// with the error box, when it could not be copied.
bool CopyDriverFile(const std::string& installDir) {
  std::string systemDir = platform::SystemDirectory();
  if (systemDir.size() >= kSystemDirBuffer) systemDir.clear();  // does not fit the buffer
  const std::string source = installDir + "\\drv\\smartvsd.vxd";
  const std::string dest = systemDir + "\\iosubsys\\smartvsd.vxd";
  bool copied = false;
  // Root writes there: never into a folder another user can change.
  if (!systemDir.empty() && platform::RootMayTrust(platform::ToNativePath(systemDir + "\\iosubsys"))) {
    // The system's folders exist on any installed machine; a fresh root gets them here.
    const std::filesystem::path to = platform::ToNativePath(dest);
    platform::MakeSharedFolder(to.parent_path().string());
    std::error_code ec;
    copied = std::filesystem::copy_file(platform::ToNativePath(source), to,
                                        std::filesystem::copy_options::overwrite_existing, ec) &&
             !ec;
  }
  if (!copied) {
    platform::ShowMessageBox(kApplicationTitle, "Copy Error!\n\rSource : " + source + "\n\rDest : " + dest,
                             platform::MessageBoxIcon::kWarning);
  }
  return copied;
}

}  // namespace

std::unique_ptr<DriverRoute> DriverRoute::Open(const std::string& installDir) {
  auto route = std::make_unique<DriverRoute>();
  if (!route->driver_.Open(platform::kSmartVsdName)) {
    if (!CopyDriverFile(installDir)) return nullptr;
    if (!route->driver_.Open(platform::kSmartVsdName)) return nullptr;
  }
  return route;
}

bool DriverRoute::Scan(DiskRows& rows) {
  // This driver answers for one disk only: the scan stops at the first.
  for (std::uint8_t n = 0; n < kMaxDisks; ++n) {
    if (!ReadNewDisk(driver_, n, rows)) continue;
    AddDisk(n, rows);
    return true;
  }
  return false;
}

bool DriverRoute::Refresh(DiskRows& rows) {
  bool result = false;
  const std::size_t count = rows.DriveCountInRange();
  for (std::size_t k = 0; k < count; ++k) {
    if (RefreshPosition(driver_, k, rows)) result = true;
  }
  DiskList.DiskCount = DiskList.DriveCount;
  return result;
}

void DriverRoute::Close() {
  driver_.Close();
  ForgetDisks();
}
