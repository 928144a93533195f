// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// Windows error numbers, as the rest of the program speaks them. The platform
// layer maps Linux errno values onto these.
namespace platform {

using WinError = std::uint32_t;

inline constexpr WinError kErrorSuccess = 0;
inline constexpr WinError kErrorFileNotFound = 2;
inline constexpr WinError kErrorPathNotFound = 3;
inline constexpr WinError kErrorAccessDenied = 5;
inline constexpr WinError kErrorInvalidHandle = 6;
inline constexpr WinError kErrorInvalidData = 13;
inline constexpr WinError kErrorNotReady = 21;
inline constexpr WinError kErrorWriteFault = 29;
inline constexpr WinError kErrorGenFailure = 31;
inline constexpr WinError kErrorInvalidParameter = 87;
inline constexpr WinError kErrorDiskFull = 112;
inline constexpr WinError kErrorInsufficientBuffer = 122;
inline constexpr WinError kErrorAlreadyExists = 183;
inline constexpr WinError kErrorBadExeFormat = 193;
inline constexpr WinError kErrorMoreData = 234;
inline constexpr WinError kErrorIoDevice = 1117;
inline constexpr WinError kErrorInvalidDatatype = 1804;

// Maps an errno value onto the nearest Windows error number.
WinError WinErrorFromErrno(int err);

}  // namespace platform
