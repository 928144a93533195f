// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winerror.h"

// HKEY_LOCAL_MACHINE as a folder tree under <root>/registry: a key is a folder,
// a value is a file holding a 4-byte little-endian type followed by the data.
// Key and value names are compared without regard to ASCII case, as Windows does,
// and keep the case they were created with. Writes are atomic (temporary file in
// the same folder, then rename; a temporary left by a killed writer is removed
// by the next write in that key). Rights come from the folders' permissions: a user
// who cannot write a key's folder gets kErrorAccessDenied when opening it for
// writing, as a user without administrator rights does on Windows.
namespace platform {

enum class RegType : std::uint32_t {
  kString = 1,  // REG_SZ
  kBinary = 3,  // REG_BINARY
  kDword = 4,   // REG_DWORD
};

inline constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
// The largest value data read, whatever the capacity: 1 MiB, as Windows
// advises for a registry value.
inline constexpr std::size_t kMaxValueSize = std::size_t{1} << 20;

class RegistryKey {
 public:
  // Opens a key; the path is relative to HKEY_LOCAL_MACHINE, its parts separated
  // by backslashes (leading and doubled backslashes are ignored). forWrite asks
  // for the right to set and delete values; create makes missing keys.
  WinError Open(std::string_view path, bool forWrite, bool create);
  void Close();
  bool IsOpen() const { return !folder_.empty(); }

  bool ValueExists(std::string_view name) const;
  WinError QueryValue(std::string_view name, RegType* type, std::size_t* size) const;

  // Reads refuse a value longer than capacity (and any longer than
  // kMaxValueSize) with kErrorMoreData and leave out unchanged; no more than
  // that is read. A string's size counts its terminating NUL, as on Windows;
  // NULs stored at its end are not part of the text. A value of another type
  // gives kErrorInvalidDatatype; one that is not a regular file (a link, a
  // FIFO, a device) or has no whole type gives kErrorInvalidData.
  WinError ReadString(std::string_view name, std::string& out, std::size_t capacity = kNoLimit) const;
  WinError ReadBinary(std::string_view name, std::vector<std::uint8_t>& out,
                      std::size_t capacity = kNoLimit) const;
  WinError ReadDword(std::string_view name, std::uint32_t& out) const;

  WinError WriteString(std::string_view name, std::string_view value);
  WinError WriteBinary(std::string_view name, std::span<const std::uint8_t> data);
  WinError WriteDword(std::string_view name, std::uint32_t value);
  WinError DeleteValue(std::string_view name);

  // Names of the subkeys, in no particular order.
  std::vector<std::string> SubkeyNames() const;

 private:
  WinError ReadRaw(std::string_view name, RegType want, std::size_t maxData,
                   std::vector<std::uint8_t>& data) const;
  WinError WriteRaw(std::string_view name, RegType type, std::span<const std::uint8_t> data);

  std::string folder_;
  bool writable_ = false;
};

// Deletes a key with all its subkeys and values. Needs write access to its parent.
WinError DeleteKeyTree(std::string_view path);

// Folder that holds the registry tree: <root>/registry.
std::string RegistryFolder();

}  // namespace platform
