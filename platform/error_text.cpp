// SPDX-License-Identifier: Apache-2.0
#include "platform/error_text.h"

#include <string_view>

#include "platform/service_manager.h"

namespace platform {

namespace {

struct ErrorWords {
  WinError err;
  std::string_view words;
};

constexpr ErrorWords kWords[] = {
    {kErrorFileNotFound, "file not found"},
    {kErrorPathNotFound, "path not found"},
    {kErrorAccessDenied, "access denied"},
    {kErrorInvalidHandle, "invalid handle"},
    {kErrorInvalidData, "invalid data"},
    {kErrorNotReady, "device not ready"},
    {kErrorWriteFault, "write fault"},
    {kErrorGenFailure, "the device does not work"},
    {kErrorInvalidParameter, "invalid parameter"},
    {kErrorDiskFull, "disk full"},
    {kErrorInsufficientBuffer, "buffer too small"},
    {kErrorInvalidName, "invalid name"},
    {kErrorAlreadyExists, "already exists"},
    {kErrorBadExeFormat, "not a program"},
    {kErrorMoreData, "more data than expected"},
    {kErrorInvalidServiceControl, "the service does not take that control"},
    {kErrorServiceRequestTimeout, "the service did not answer in time"},
    {kErrorServiceAlreadyRunning, "the service runs already"},
    {kErrorServiceDisabled, "the service is disabled"},
    {kErrorServiceDoesNotExist, "the service is not installed"},
    {kErrorServiceCannotAcceptCtrl, "the service cannot take a control now"},
    {kErrorServiceNotActive, "the service is not running"},
    {kErrorFailedServiceControllerConnect, "not started by the service manager"},
    {kErrorProcessAborted, "the service's process ended unexpectedly"},
    {kErrorServiceMarkedForDelete, "the service is being removed"},
    {kErrorServiceExists, "the service is installed already"},
    {kErrorIoDevice, "I/O device error"},
    {kErrorInvalidDatatype, "invalid data type"},
};

}  // namespace

std::string ErrorText(WinError err) {
  const std::string number = "error " + std::to_string(err);
  for (const ErrorWords& w : kWords) {
    if (w.err == err) return std::string(w.words) + " (" + number + ")";
  }
  return number;
}

}  // namespace platform
